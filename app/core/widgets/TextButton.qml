import QtQuick
import Pelto

// The quiet button: accent text, no box until hovered or pressed. As tall as the filled and
// outlined buttons, so they line up in a row.
ButtonBase {
    leftPadding: OstrelTheme.spacingM
    rightPadding: OstrelTheme.spacingM
    boxWidth: 48
    foreground: OstrelTheme.textButtonForeground
    fill: OstrelColorsX.withOpacity(OstrelTheme.textButtonForeground,
                                    down ? 0.16 : hovered ? 0.08 : 0)
}
