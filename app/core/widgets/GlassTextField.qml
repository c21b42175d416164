import QtQuick
import QtQuick.Controls.Basic
import Pelto

// A text field on glass: a dark translucent box with a hairline edge that turns accent while the
// field has focus. `password` hides the text behind "•".
TextField {
    id: control

    property bool password: false

    echoMode: password ? TextInput.Password : TextInput.Normal
    passwordCharacter: "•"
    color: OstrelColorsX.colors.textPrimary
    placeholderTextColor: OstrelColorsX.colors.textMuted
    selectionColor: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.6)
    selectedTextColor: OstrelTheme.white
    font.pixelSize: OstrelTheme.fontBodyLarge
    leftPadding: OstrelTheme.spacingL
    rightPadding: OstrelTheme.spacingL
    topPadding: 13
    bottomPadding: 13
    verticalAlignment: TextInput.AlignVCenter

    background: Rectangle {
        implicitWidth: 260
        implicitHeight: 48
        radius: OstrelTheme.radiusM
        color: OstrelTheme.blackAt(control.enabled ? 0.25 : 0.12)
        border.width: control.activeFocus ? 1.5 : 1
        border.color: control.activeFocus ? OstrelColorsX.colors.accent
                                          : OstrelColorsX.colors.border
    }
}
