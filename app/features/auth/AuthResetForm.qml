import QtQuick
import QtQuick.Layouts
import Pelto

// The password-reset form: back to signing in, the e-mail field, the message and the button that
// asks for the reset e-mail. It shows what the page hands it and tells the page what the user
// did.
ColumnLayout {
    id: form
    objectName: "resetForm"

    required property bool loading
    required property string email
    // The message in the box, or "" for none.
    required property string message

    signal emailEdited(string value)
    signal sendRequested()
    signal backRequested()

    spacing: 0

    Row {
        objectName: "backToSignInLink"
        spacing: 6
        Accessible.role: Accessible.Link
        Accessible.name: "Back to sign in"
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow_back"
            size: 18
            color: backLink.color
        }
        AuthLink {
            id: backLink
            anchors.verticalCenter: parent.verticalCenter
            text: "Back to sign in"
            onActivated: form.backRequested()
        }
    }

    Text {
        objectName: "resetTitle"
        Layout.topMargin: OstrelTheme.spacingXl
        text: "Reset password"
        font: OstrelTheme.headlineMedium.font
        color: OstrelColorsX.colors.textPrimary
    }
    Text {
        objectName: "resetSubtitle"
        Layout.topMargin: 6
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: "Enter your email and we'll send you a link to reset your password."
        font.pixelSize: OstrelTheme.fontBody
        lineHeight: 1.2
        color: OstrelColorsX.colors.textSecondary
    }

    AuthFieldLabel {
        Layout.topMargin: 28
        text: "Email"
    }
    GlassTextField {
        objectName: "resetEmailField"
        Layout.fillWidth: true
        Layout.topMargin: OstrelTheme.spacingS
        selectByMouse: true
        text: form.email
        onTextChanged: form.emailEdited(text)
        placeholderText: "you@example.com"
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        Accessible.name: "Email"
    }

    MessageBanner {
        objectName: "resetError"
        Layout.fillWidth: true
        Layout.topMargin: OstrelTheme.spacingL
        iconOnTop: true
        text: form.message
    }

    PrimaryButton {
        objectName: "sendResetButton"
        Layout.fillWidth: true
        implicitHeight: 48
        Layout.topMargin: OstrelTheme.spacingXl
        text: "Send Reset Link"
        busy: form.loading
        onClicked: form.sendRequested()
    }
}
