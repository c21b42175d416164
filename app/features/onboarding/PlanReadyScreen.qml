import QtQuick
import QtQuick.Layouts
import Pelto

// The finished plan: the daily goal the user chose and what the App will do for them, then the
// way to the home page (it does not start a session).
Item {
    id: screen
    objectName: "planReadyScreen"

    property int goalIndex: -1
    property url logoSource
    readonly property string goalText: {
        switch (screen.goalIndex) {
        case 0: return "30 min / day"
        case 1: return "1 hour / day"
        case 2: return "2 hours / day"
        case 3: return "3 hours / day"
        case 4: return "4+ hours / day"
        default: return "2 hours / day"
        }
    }

    signal start()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item { Layout.fillHeight: true }

        RowLayout {
            Layout.fillWidth: true
            spacing: OstrelTheme.spacingL

            OnboardingLogo {
                source: screen.logoSource
                size: 64
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: OstrelTheme.spacingXs

                Text {
                    Layout.fillWidth: true
                    text: "Your focus plan is ready"
                    font: OstrelTheme.headlineMedium.font
                    color: OstrelTheme.headlineMedium.color
                    elide: Text.ElideRight
                }

                Text {
                    objectName: "dailyGoalLine"
                    Layout.fillWidth: true
                    text: "Daily goal: " + screen.goalText
                    font: OstrelTheme.bodyLarge.font
                    color: OstrelColorsX.colors.accentLight
                    elide: Text.ElideRight
                }
            }
        }

        GridLayout {
            Layout.topMargin: 24
            Layout.fillWidth: true
            columns: 2
            columnSpacing: OstrelTheme.spacingM
            rowSpacing: OstrelTheme.spacingM

            FeatureCard {
                objectName: "dailyGoalCard"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                icon: "track_changes"
                accent: OstrelColorsX.colors.accentLight
                title: "Daily Goal"
                subtitle: screen.goalText
            }
            FeatureCard {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                icon: "local_fire_department"
                accent: OstrelColorsX.colors.orange
                title: "Streak Challenge"
                subtitle: "7-day streak rewards"
            }
            FeatureCard {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                icon: "notifications_active"
                accent: OstrelColorsX.colors.success
                title: "Smart Nudges"
                subtitle: "Reminders when you drift"
            }
            FeatureCard {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                icon: "shield"
                // Light blue: the one colour here the palette has no slot for.
                accent: OstrelTheme.sky
                title: "Distraction Shield"
                subtitle: "Block apps in sessions"
            }
        }

        Item { Layout.fillHeight: true }

        OnboardingButton {
            objectName: "startButton"
            Layout.fillWidth: true
            text: "Start My First Session"
            onClicked: screen.start()
        }
    }
}
