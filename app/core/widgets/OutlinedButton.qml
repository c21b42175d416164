import QtQuick
import Pelto

// The secondary button: light text in a hairline-bordered, see-through box.
ButtonBase {
    foreground: OstrelTheme.outlinedButtonForeground
    fill: down ? OstrelTheme.whiteAt(0.10) : hovered ? OstrelTheme.whiteAt(0.05) : "transparent"
    edgeWidth: 1
    edge: OstrelTheme.outlinedButtonBorder
}
