import QtQuick
import QtQuick.Layouts
import Pelto

// FOCUS MUSCLE: the best uninterrupted block counting up, the comparison with the day before,
// the level chip and the focus score, and the average block toward a 90-minute flow cycle.
// Turns over to explain itself. Fills the height its row gives it; `contentHeight` is what the
// front needs, for the row to size itself.
FlippableCard {
    id: root
    objectName: "focusMuscleCard"

    required property reportMetrics metrics
    required property focusMuscle muscle
    required property reportView view
    property Item backdrop: null
    readonly property real contentHeight: front.contentHeight

    title: "FOCUS MUSCLE"
    backText: "Your longest uninterrupted focus block this period. The progress bar tracks your average toward a 90-minute flow cycle — the scientifically optimal deep work window."

    ReportCardFront {
        id: front
        height: root.height
        padding: OstrelTheme.spacingXl
        backdrop: root.backdrop
        title: root.title

        Row {
            spacing: 6
            ReportCountUp {
                id: bestCount
                value: root.muscle.best
            }
            Text {
                id: bestText
                objectName: "bestBlock"
                text: bestCount.shown < 1 ? "—" : Math.round(bestCount.shown)
                font.pixelSize: OstrelTheme.fontDisplay
                font.bold: true
                color: OstrelColorsX.colors.textPrimary
            }
            Text {
                anchors.baseline: bestText.baseline
                visible: root.muscle.best > 0
                text: "min"
                font.pixelSize: OstrelTheme.fontSubtitle
                color: OstrelColorsX.colors.textSecondary
            }
        }
        Text {
            text: "best uninterrupted block"
            font: OstrelTheme.bodySmall.font
            color: OstrelColorsX.colors.textSecondary
        }
        Row {
            objectName: "muscleComparison"
            visible: root.muscle.showComparison
            spacing: OstrelTheme.spacingXs
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.view.muscleIcon
                size: 14
                color: root.view.muscleTone
            }
            Text {
                objectName: "muscleComparisonText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.view.muscleComparison
                font.pixelSize: OstrelTheme.fontSmall
                font.bold: true
                color: root.view.muscleTone
            }
        }
        Row {
            spacing: OstrelTheme.spacingS
            Rectangle {
                objectName: "levelChip"
                readonly property color tone: root.view.levelTone
                width: levelText.implicitWidth + 16
                height: levelText.implicitHeight + 6
                radius: height / 2
                color: Qt.rgba(tone.r, tone.g, tone.b, 0.16)
                border.width: 1
                border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.5)
                Text {
                    id: levelText
                    objectName: "levelText"
                    anchors.centerIn: parent
                    text: root.metrics.level
                    font.pixelSize: OstrelTheme.fontSmall
                    font.bold: true
                    color: parent.tone
                }
            }
            Text {
                objectName: "focusScore"
                anchors.verticalCenter: parent.verticalCenter
                text: root.view.focusScore
                font.pixelSize: OstrelTheme.fontSmall
                color: OstrelColorsX.colors.textMuted
            }
        }
        Divider {
            Layout.fillWidth: true
            Layout.topMargin: OstrelTheme.spacingXs
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "avgBlock"
                Layout.fillWidth: true
                textFormat: Text.StyledText
                text: root.view.avgBlock
                font.pixelSize: OstrelTheme.fontLabel
                color: OstrelColorsX.colors.textSecondary
            }
            Text {
                text: "90m flow cycle"
                font.pixelSize: OstrelTheme.fontCaption
                color: OstrelColorsX.colors.textMuted
            }
        }
        ReportBar {
            Layout.fillWidth: true
            value: root.muscle.flowCycle
            color: OstrelColorsX.colors.accent
        }
    }
}
