import QtQuick
import QtQuick.Layouts
import Pelto

// STREAK: the current streak, the last seven days as cells (a pentagon on a day that met the
// goal, else its minutes or a dot), and today's goal with its bar. About today, whatever day is
// shown. Turns over to explain itself. Fills the height its row gives it; `contentHeight` is what
// the front needs, for the row to size itself.
FlippableCard {
    id: root
    objectName: "streakCard"

    required property reportState pageState
    property Item backdrop: null
    readonly property reportView view: pageState.view
    readonly property goalProgress goal: pageState.goalProgress
    readonly property real contentHeight: front.contentHeight

    title: "STREAK"
    backText: "Consecutive days you completed at least one focus session. Consistency beats intensity — even a short session keeps the streak alive."

    ReportCardFront {
        id: front
        height: root.height
        padding: OstrelTheme.spacingXl
        backdrop: root.backdrop
        title: root.title

        Row {
            spacing: 6
            Text {
                id: streakNumber
                objectName: "streakDays"
                text: root.pageState.metrics.currentStreak
                font.pixelSize: OstrelTheme.fontDisplay
                font.bold: true
                color: OstrelColorsX.colors.textPrimary
            }
            Text {
                objectName: "streakUnit"
                anchors.baseline: streakNumber.baseline
                text: root.view.streakUnit
                font.pixelSize: OstrelTheme.fontSubtitle
                color: OstrelColorsX.colors.textSecondary
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: root.view.streakCells
                // Seven cells of equal width: each an item as wide as its share, with the
                // letter and the circle centred in it.
                delegate: ReportStreakCell {
                    required property reportStreakCellView modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    cell: modelData
                }
            }
        }
        Divider {
            Layout.fillWidth: true
            Layout.topMargin: OstrelTheme.spacingXs
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "goalText"
                Layout.fillWidth: true
                textFormat: Text.StyledText
                text: root.view.goalText
                font.pixelSize: OstrelTheme.fontLabel
                color: OstrelColorsX.colors.textPrimary
            }
            Text {
                text: "ADAPTS WEEKLY"
                font.pixelSize: OstrelTheme.fontTiny
                font.letterSpacing: 0.8
                color: OstrelColorsX.colors.textMuted
            }
        }
        ReportBar {
            objectName: "goalBar"
            Layout.fillWidth: true
            value: root.goal.progress
            color: root.view.goalBarTone
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "todayFocused"
                Layout.fillWidth: true
                textFormat: Text.StyledText
                text: root.view.todayFocused
                font.pixelSize: OstrelTheme.fontSmall
                color: OstrelColorsX.colors.textPrimary
            }
            Text {
                objectName: "goalToGo"
                text: root.view.goalToGo
                font.pixelSize: OstrelTheme.fontSmall
                font.bold: root.goal.goalHit
                color: root.view.goalToGoTone
            }
        }
    }
}
