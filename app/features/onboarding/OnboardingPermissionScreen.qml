import QtQuick
import QtQuick.Layouts
import Pelto

// Asks the user to let the agent record which window is active. "Enable Tracking" records the
// consent and starts the agent; once the agent reports that it reads the windows, the screen
// turns to "Enabled" by itself and offers "Continue".
Item {
    id: screen
    objectName: "permissionScreen"

    property bool hasPermission: false
    property url logoSource

    signal openSettings()
    signal continueRequested()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item { Layout.fillHeight: true }

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 56
            implicitHeight: 56
            radius: OstrelTheme.radiusL
            color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.22)
            border.width: 1
            border.color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.5)

            Icon {
                anchors.centerIn: parent
                name: "fingerprint"
                size: 30
                color: OstrelColorsX.colors.accentLight
            }
        }

        Text {
            Layout.topMargin: 14
            Layout.fillWidth: true
            objectName: "permissionTitle"
            text: "Allow activity tracking"
            font: OstrelTheme.headlineMedium.font
            color: OstrelTheme.headlineMedium.color
            horizontalAlignment: Text.AlignHCenter
        }

        Text {
            objectName: "permissionExplanation"
            Layout.topMargin: 8
            Layout.fillWidth: true
            text: "Pelto reads which app is active to measure\nyour focus. Nothing leaves your computer."
            font: OstrelTheme.bodyMedium.font
            color: OstrelTheme.bodyMedium.color
            horizontalAlignment: Text.AlignHCenter
            lineHeight: 1.2
        }

        Row {
            Layout.topMargin: 14
            Layout.alignment: Qt.AlignHCenter
            spacing: OstrelTheme.spacingS

            OnboardingPill { icon: "lock"; label: "Local only" }
            OnboardingPill { icon: "cloud_off"; label: "No cloud" }
            OnboardingPill { icon: "visibility_off"; label: "No keystrokes" }
        }

        AccessibilityMockup {
            objectName: "accessibilityMockup"
            Layout.topMargin: 16
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(380, screen.width)
            Layout.bottomMargin: 14
            agentEnabled: screen.hasPermission
            logoSource: screen.logoSource
        }

        Item { Layout.fillHeight: true }

        Rectangle {
            objectName: "enabledStrip"
            visible: screen.hasPermission
            Layout.fillWidth: true
            Layout.bottomMargin: 10
            implicitHeight: 36
            radius: OstrelTheme.buttonRadius
            color: OstrelColorsX.withOpacity(OstrelColorsX.colors.success, 0.14)
            border.width: 1
            border.color: OstrelColorsX.withOpacity(OstrelColorsX.colors.success, 0.4)
            Accessible.role: Accessible.StaticText
            Accessible.name: "Enabled"

            Row {
                anchors.centerIn: parent
                spacing: 6

                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "check_circle"
                    size: 18
                    color: OstrelColorsX.colors.success
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Enabled"
                    font.pixelSize: OstrelTheme.fontBody
                    font.weight: Font.DemiBold
                    color: OstrelColorsX.colors.success
                }
            }
        }

        OnboardingButton {
            objectName: "openSettingsButton"
            visible: !screen.hasPermission
            Layout.fillWidth: true
            text: "Enable Tracking"
            onClicked: screen.openSettings()
        }

        OnboardingButton {
            objectName: "permissionContinueButton"
            visible: screen.hasPermission
            Layout.fillWidth: true
            text: "Continue"
            onClicked: screen.continueRequested()
        }
    }
}
