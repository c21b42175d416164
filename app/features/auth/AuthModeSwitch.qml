import QtQuick
import Pelto

// The line under the sign-in form that switches between signing in and signing up: a prompt and
// its link, read out together as one link.
Row {
    id: bottomLink
    objectName: "modeSwitchLink"

    required property bool signingUp
    signal switchRequested()

    readonly property string prompt: signingUp ? "Already have an account? "
                                               : "Don't have an account? "
    readonly property string action: signingUp ? "Sign in" : "Sign up"
    readonly property string text: prompt + action

    Accessible.role: Accessible.Link
    Accessible.name: text

    Text {
        text: bottomLink.prompt
        font.pixelSize: OstrelTheme.fontLabel
        color: OstrelColorsX.colors.textSecondary
    }
    AuthLink {
        objectName: "modeSwitchAction"
        text: bottomLink.action
        font.weight: Font.DemiBold
        onActivated: bottomLink.switchRequested()
    }
}
