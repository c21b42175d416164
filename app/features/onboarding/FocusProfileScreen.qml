import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelto

// Step 2 of 3: what pulls the user away most and how much deep focus they want a day. One choice
// per group; "Continue" is live only when both are made. Scrolls when the card is too low.
Item {
    id: screen
    objectName: "focusProfileScreen"

    property int step: 2
    property int totalSteps: 3
    property int selectedDistraction: -1
    property int selectedGoal: -1
    readonly property bool canContinue: screen.selectedDistraction >= 0 && screen.selectedGoal >= 0

    signal continueWith(int distraction, int goalIndex)

    readonly property var distractions: [
        { emoji: "📱", label: "Social Media" },
        { emoji: "\u25B6\uFE0F", label: "YouTube & Streaming" },
        { emoji: "💬", label: "Messaging & Email" },
        { emoji: "📰", label: "News & Browsing" },
        { emoji: "🎮", label: "Gaming" },
        { emoji: "\u2715", label: "Everything equally" }
    ]
    readonly property var goals: [
        { emoji: "\u23F1", label: "30 min", popular: false },
        { emoji: "🕐", label: "1 hour", popular: false },
        { emoji: "⌛", label: "2 hours", popular: true },
        { emoji: "🔥", label: "3 hours", popular: false },
        { emoji: "⚡", label: "4+ hours", popular: false }
    ]

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StepProgressBar {
            Layout.fillWidth: true
            step: screen.step
            totalSteps: screen.totalSteps
        }

        Flickable {
            id: scroller
            objectName: "profileScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            contentWidth: width
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: body
                width: scroller.width
                spacing: 0

                Rectangle {
                    objectName: "stepPill"
                    implicitWidth: pillRow.implicitWidth + 20
                    implicitHeight: pillRow.implicitHeight + 8
                    radius: height / 2
                    color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.16)
                    border.width: 1
                    border.color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.4)

                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 6

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: OstrelColorsX.colors.accentLight
                        }

                        Text {
                            text: "STEP " + screen.step + " OF " + screen.totalSteps
                            font: OstrelTheme.sectionLabel.font
                            color: OstrelColorsX.colors.accentLight
                        }
                    }
                }

                Text {
                    Layout.topMargin: 8
                    Layout.fillWidth: true
                    text: "Build your focus profile."
                    font: OstrelTheme.headlineMedium.font
                    color: OstrelTheme.headlineMedium.color
                    wrapMode: Text.WordWrap
                }

                Text {
                    Layout.topMargin: 2
                    Layout.fillWidth: true
                    text: "Takes 20 seconds."
                    font: OstrelTheme.bodyMedium.font
                    color: OstrelTheme.bodyMedium.color
                }

                Text {
                    Layout.topMargin: 16
                    text: "WHAT PULLS YOU AWAY MOST?"
                    font: OstrelTheme.sectionLabel.font
                    color: OstrelTheme.sectionLabel.color
                }

                Flow {
                    Layout.topMargin: 8
                    Layout.fillWidth: true
                    spacing: OstrelTheme.spacingS

                    Repeater {
                        model: screen.distractions

                        OnboardingChip {
                            id: distractionChip
                            required property var modelData
                            required property int index
                            objectName: "distractionChip" + distractionChip.index
                            emoji: distractionChip.modelData.emoji
                            label: distractionChip.modelData.label
                            // Qt 6.4's linter does not see the file's ids inside a delegate.
                            // qmllint disable unqualified
                            selected: screen.selectedDistraction === distractionChip.index
                            onClicked: screen.selectedDistraction = distractionChip.index
                            // qmllint enable unqualified
                        }
                    }
                }

                Rectangle {
                    Layout.topMargin: 14
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: OstrelColorsX.colors.border
                }

                Text {
                    Layout.topMargin: 14
                    text: "HOW MUCH DEEP FOCUS DAILY?"
                    font: OstrelTheme.sectionLabel.font
                    color: OstrelTheme.sectionLabel.color
                }

                Flow {
                    Layout.topMargin: 8
                    Layout.fillWidth: true
                    spacing: OstrelTheme.spacingS

                    Repeater {
                        model: screen.goals

                        OnboardingChip {
                            id: goalChip
                            required property var modelData
                            required property int index
                            objectName: "goalChip" + goalChip.index
                            emoji: goalChip.modelData.emoji
                            label: goalChip.modelData.label
                            popular: goalChip.modelData.popular
                            // Qt 6.4's linter does not see the file's ids inside a delegate.
                            // qmllint disable unqualified
                            selected: screen.selectedGoal === goalChip.index
                            onClicked: screen.selectedGoal = goalChip.index
                            // qmllint enable unqualified
                        }
                    }
                }
            }
        }

        OnboardingButton {
            objectName: "continueButton"
            Layout.fillWidth: true
            text: "Continue"
            enabled: screen.canContinue
            onClicked: screen.continueWith(screen.selectedDistraction, screen.selectedGoal)
        }
    }
}
