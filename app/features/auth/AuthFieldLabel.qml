import QtQuick
import Pelto

// The caption above one of the sign-in page's text fields.
Text {
    font.pixelSize: OstrelTheme.fontLabel
    font.weight: Font.Medium
    color: OstrelColorsX.colors.textSecondary
}
