import QtQuick
import QtQuick.Layouts
import Pelto

// The sign-in and sign-up form: its title, the e-mail and password fields, the reset link (signing
// in only), the message, the main button, the provider's button and the switch to the other mode.
// It shows what the page hands it and tells the page what the user did.
ColumnLayout {
    id: form
    objectName: "signInForm"

    required property bool signingUp
    required property bool loading
    required property string email
    required property string password
    // The message in the box, or "" for none.
    required property string message

    signal emailEdited(string value)
    signal passwordEdited(string value)
    signal submitRequested()
    signal appleRequested()
    signal forgotRequested()
    signal modeSwitchRequested()

    spacing: 0

    Text {
        objectName: "formTitle"
        text: form.signingUp ? "Create account" : "Welcome back"
        font: OstrelTheme.headlineMedium.font
        color: OstrelColorsX.colors.textPrimary
    }
    Text {
        objectName: "formSubtitle"
        Layout.topMargin: 6
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: form.signingUp ? "Sign up to start your focus journey"
                             : "Sign in to sync across all your devices"
        font.pixelSize: OstrelTheme.fontBody
        color: OstrelColorsX.colors.textSecondary
    }

    AuthFieldLabel {
        Layout.topMargin: 28
        text: "Email"
    }
    GlassTextField {
        id: emailField
        objectName: "emailField"
        Layout.fillWidth: true
        Layout.topMargin: OstrelTheme.spacingS
        selectByMouse: true
        text: form.email
        onTextChanged: form.emailEdited(text)
        placeholderText: "you@example.com"
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        Accessible.name: "Email"
        KeyNavigation.tab: passwordField
    }

    AuthFieldLabel {
        Layout.topMargin: 18
        text: "Password"
    }
    GlassTextField {
        id: passwordField
        objectName: "passwordField"
        Layout.fillWidth: true
        Layout.topMargin: OstrelTheme.spacingS
        selectByMouse: true
        text: form.password
        onTextChanged: form.passwordEdited(text)
        placeholderText: "••••••••"
        password: true
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        Accessible.name: "Password"
        onAccepted: form.submitRequested()
    }

    AuthLink {
        objectName: "forgotPasswordLink"
        Layout.alignment: Qt.AlignRight
        Layout.topMargin: OstrelTheme.spacingSm
        visible: !form.signingUp
        text: "Forgot password?"
        onActivated: form.forgotRequested()
    }

    MessageBanner {
        objectName: "signInError"
        Layout.fillWidth: true
        Layout.topMargin: OstrelTheme.spacingL
        iconOnTop: true
        text: form.message
    }

    PrimaryButton {
        objectName: "primaryButton"
        Layout.fillWidth: true
        implicitHeight: 48
        Layout.topMargin: OstrelTheme.spacingXl
        text: form.signingUp ? "Sign Up" : "Sign In"
        busy: form.loading
        onClicked: form.submitRequested()
    }

    RowLayout {
        Layout.topMargin: OstrelTheme.spacingXl
        Layout.fillWidth: true
        spacing: OstrelTheme.spacingM
        Divider {
            Layout.fillWidth: true
        }
        Text {
            text: "or"
            font.pixelSize: OstrelTheme.fontSmall
            color: OstrelColorsX.colors.textMuted
        }
        Divider {
            Layout.fillWidth: true
        }
    }

    AuthAppleButton {
        Layout.topMargin: OstrelTheme.spacingXl
        Layout.fillWidth: true
        enabled: !form.loading
        onClicked: form.appleRequested()
    }

    AuthModeSwitch {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: OstrelTheme.spacingXxl
        signingUp: form.signingUp
        onSwitchRequested: form.modeSwitchRequested()
    }
}
