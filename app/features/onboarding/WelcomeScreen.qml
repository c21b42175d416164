import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelto

// The first screen: the logo, the product name and its promise, and the way in.
Item {
    id: screen
    objectName: "welcomeScreen"

    property url logoSource

    signal getStarted()
    signal login()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item { Layout.fillHeight: true }

        OnboardingLogo {
            Layout.alignment: Qt.AlignHCenter
            source: screen.logoSource
            size: 96
        }

        Text {
            Layout.topMargin: 24
            Layout.fillWidth: true
            text: "Pelto"
            font: OstrelTheme.headlineLarge.font
            color: OstrelTheme.headlineLarge.color
            horizontalAlignment: Text.AlignHCenter
        }

        Text {
            Layout.topMargin: 10
            Layout.fillWidth: true
            text: "Train your brain. Build streaks. Stay sharp."
            font: OstrelTheme.bodyLarge.font
            color: OstrelColorsX.colors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Item { Layout.fillHeight: true }

        OnboardingButton {
            objectName: "getStartedButton"
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            Layout.alignment: Qt.AlignHCenter
            text: "Get Started"
            onClicked: screen.getStarted()
        }

        Button {
            id: loginLink
            objectName: "loginLink"
            Layout.topMargin: 12
            Layout.alignment: Qt.AlignHCenter
            flat: true
            text: "Already have an account? Log in"
            Accessible.name: loginLink.text
            onClicked: screen.login()
            contentItem: Text {
                text: loginLink.text
                font: OstrelTheme.bodyMedium.font
                color: loginLink.hovered || loginLink.visualFocus
                       ? OstrelColorsX.colors.textPrimary : OstrelColorsX.colors.textSecondary
            }
            background: Item {}
        }
    }
}
