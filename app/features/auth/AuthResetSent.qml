import QtQuick
import QtQuick.Layouts
import Pelto

// The confirmation once the reset e-mail is on its way: the address it went to, the way back to
// signing in and a link that sends it again.
ColumnLayout {
    id: sent
    objectName: "resetSent"

    required property bool loading
    // The address the e-mail went to.
    required property string email

    signal backRequested()
    signal resendRequested()

    spacing: 0

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 72
        implicitHeight: 72
        radius: 36
        color: OstrelColorsX.withOpacity(OstrelColorsX.colors.success, 0.15)
        border.width: 1
        border.color: OstrelColorsX.withOpacity(OstrelColorsX.colors.success, 0.4)
        Icon {
            anchors.centerIn: parent
            name: "mark_email_read"
            size: 34
            color: OstrelColorsX.colors.success
        }
    }
    Text {
        objectName: "resetSentTitle"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: OstrelTheme.spacingXl
        text: "Check your email"
        font: OstrelTheme.headlineMedium.font
        color: OstrelColorsX.colors.textPrimary
    }
    Text {
        objectName: "resetSentText"
        Layout.topMargin: OstrelTheme.spacingSm
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "We sent a password reset link to\n" + sent.email
        lineHeight: 1.25
        font.pixelSize: OstrelTheme.fontBody
        color: OstrelColorsX.colors.textSecondary
    }
    Text {
        objectName: "resetSentHint"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: OstrelTheme.spacingM
        text: "Didn't get it? Check your spam folder."
        font.pixelSize: OstrelTheme.fontSmall
        color: OstrelColorsX.colors.textMuted
    }
    PrimaryButton {
        objectName: "backToSignInButton"
        Layout.fillWidth: true
        implicitHeight: 48
        Layout.topMargin: OstrelTheme.spacingXxl
        text: "Back to Sign In"
        onClicked: sent.backRequested()
    }
    AuthLink {
        objectName: "resendLink"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: OstrelTheme.spacingL
        text: "Resend email"
        interactive: !sent.loading
        onActivated: sent.resendRequested()
    }
}
