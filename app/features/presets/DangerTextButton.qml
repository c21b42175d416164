import QtQuick
import Pelto

// The quiet button of a destructive action ("Delete"): danger-coloured text, a faint danger box
// when hovered or pressed.
ButtonBase {
    leftPadding: OstrelTheme.spacingM
    rightPadding: OstrelTheme.spacingM
    boxWidth: 48
    foreground: OstrelColorsX.colors.danger
    labelOpacity: 1
    fill: OstrelColorsX.withOpacity(OstrelColorsX.colors.danger,
                                    down ? 0.16 : hovered ? 0.08 : 0)
}
