import QtQuick
import Pelto

// The confirming button of a destructive dialog: white text on the danger colour.
ButtonBase {
    foreground: OstrelTheme.white
    labelOpacity: enabled ? 1 : 0.5
    fill: down ? Qt.darker(OstrelColorsX.colors.danger, 1.15)
               : hovered ? Qt.lighter(OstrelColorsX.colors.danger, 1.08)
                         : OstrelColorsX.colors.danger
}
