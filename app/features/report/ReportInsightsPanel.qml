import QtQuick
import QtQuick.Layouts
import Pelto

// The report's insights: FOCUS MUSCLE (3 shares) beside STREAK (2 shares), the same height, and
// the REFOCUS RATE card under them. Each card turns over to explain itself. The STREAK card is
// about today, whatever day is shown.
Column {
    id: root

    property Item backdrop: null
    property reportState pageState
    readonly property reportMetrics metrics: pageState.metrics
    readonly property focusMuscle muscle: pageState.focusMuscle
    readonly property refocusRate refocus: pageState.refocus
    readonly property goalProgress goal: pageState.goalProgress
    readonly property reportView view: pageState.view
    readonly property color orange: "#E87A3E"

    spacing: 14

    RowLayout {
        id: topRow
        width: parent.width
        height: Math.max(muscleContent.implicitHeight, streakContent.implicitHeight) + 40
        spacing: 14

        FlippableCard {
            objectName: "focusMuscleCard"
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            Layout.fillHeight: true
            title: "FOCUS MUSCLE"
            backText: "Your longest uninterrupted focus block this period. The progress bar tracks your average toward a 90-minute flow cycle — the scientifically optimal deep work window."

            GlassCard {
                height: topRow.height
                padding: 20
                backdrop: root.backdrop

                ColumnLayout {
                    id: muscleContent
                    width: parent.width
                    spacing: 6

                    Text {
                        text: "FOCUS MUSCLE"
                        font: OstrelTheme.sectionLabel.font
                        color: OstrelTheme.sectionLabel.color
                    }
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
                            font.pixelSize: 44
                            font.bold: true
                            color: OstrelColorsX.colors.textPrimary
                        }
                        Text {
                            anchors.baseline: bestText.baseline
                            visible: root.muscle.best > 0
                            text: "min"
                            font.pixelSize: 16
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
                        spacing: 4
                        readonly property color tone: root.muscle.worse ? OstrelColorsX.colors.danger
                                                                        : OstrelColorsX.colors.success
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: root.muscle.worse ? "arrow_downward" : "arrow_upward"
                            size: 14
                            color: parent.tone
                        }
                        Text {
                            objectName: "muscleComparisonText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.view.muscleComparison
                            font.pixelSize: 12
                            font.bold: true
                            color: parent.tone
                        }
                    }
                    Row {
                        spacing: 8
                        Rectangle {
                            objectName: "levelChip"
                            readonly property color tone: root.muscle.levelWarm
                                                          ? root.orange : OstrelColorsX.colors.accent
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
                                font.pixelSize: 12
                                font.bold: true
                                color: parent.tone
                            }
                        }
                        Text {
                            objectName: "focusScore"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.metrics.focusScore + " / 100"
                            font.pixelSize: 12
                            color: OstrelColorsX.colors.textMuted
                        }
                    }
                    Divider {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "avgBlock"
                            Layout.fillWidth: true
                            textFormat: Text.StyledText
                            text: "Avg: <b>" + root.metrics.avgBlock + "m</b>"
                            font.pixelSize: 13
                            color: OstrelColorsX.colors.textSecondary
                        }
                        Text {
                            text: "90m flow cycle"
                            font.pixelSize: 11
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
        }

        FlippableCard {
            objectName: "streakCard"
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            Layout.fillHeight: true
            title: "STREAK"
            backText: "Consecutive days you completed at least one focus session. Consistency beats intensity — even a short session keeps the streak alive."

            GlassCard {
                height: topRow.height
                padding: 20
                backdrop: root.backdrop

                ColumnLayout {
                    id: streakContent
                    width: parent.width
                    spacing: 6

                    Text {
                        text: "STREAK"
                        font: OstrelTheme.sectionLabel.font
                        color: OstrelTheme.sectionLabel.color
                    }
                    Row {
                        spacing: 6
                        Text {
                            id: streakNumber
                            objectName: "streakDays"
                            text: root.metrics.currentStreak
                            font.pixelSize: 44
                            font.bold: true
                            color: OstrelColorsX.colors.textPrimary
                        }
                        Text {
                            objectName: "streakUnit"
                            anchors.baseline: streakNumber.baseline
                            text: root.view.streakUnit
                            font.pixelSize: 16
                            color: OstrelColorsX.colors.textSecondary
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Repeater {
                            model: root.pageState.streakCells
                            // Seven cells of equal width: each an item as wide as its share,
                            // with the letter and the circle centred in it.
                            delegate: Item {
                                id: cell
                                required property streakCell modelData
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: cellColumn.implicitHeight
                                implicitWidth: 32

                                ColumnLayout {
                                    id: cellColumn
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    spacing: 4
                                    Text {
                                        objectName: "streakLetter"
                                        Layout.alignment: Qt.AlignHCenter
                                        text: cell.modelData.letter
                                        font.pixelSize: 11
                                        font.bold: cell.modelData.today
                                        color: cell.modelData.today ? OstrelColorsX.colors.textPrimary
                                                                    : OstrelColorsX.colors.textMuted
                                    }
                                    Rectangle {
                                        Layout.alignment: Qt.AlignHCenter
                                        width: 32
                                        height: 32
                                        radius: 16
                                        color: cell.modelData.goalDay
                                               ? Qt.rgba(0.91, 0.48, 0.24, 0.2) : Qt.rgba(1, 1, 1, 0.04)
                                        border.width: 1.5
                                        border.color: cell.modelData.goalDay
                                                      ? "#E87A3E"
                                                      : cell.modelData.today
                                                        ? OstrelColorsX.colors.textMuted
                                                        : OstrelColorsX.colors.border
                                        Icon {
                                            anchors.centerIn: parent
                                            visible: cell.modelData.goalDay
                                            name: "pentagon"
                                            size: 16
                                            color: "#E87A3E"
                                        }
                                        Rectangle {
                                            anchors.centerIn: parent
                                            visible: !cell.modelData.goalDay
                                                     && cell.modelData.minutes < 1
                                            width: 4
                                            height: 4
                                            radius: 2
                                            color: OstrelColorsX.colors.textMuted
                                        }
                                        Text {
                                            anchors.centerIn: parent
                                            visible: !cell.modelData.goalDay
                                                     && cell.modelData.minutes >= 1
                                            text: cell.modelData.minutes + "m"
                                            font.pixelSize: 9
                                            font.bold: true
                                            color: OstrelColorsX.colors.textMuted
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Divider {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "goalText"
                            Layout.fillWidth: true
                            textFormat: Text.StyledText
                            text: "<b>Goal: </b><b><font color=\"" + root.orange + "\">"
                                  + root.goal.goal + "m today</font></b>"
                            font.pixelSize: 13
                            color: OstrelColorsX.colors.textPrimary
                        }
                        Text {
                            text: "ADAPTS WEEKLY"
                            font.pixelSize: 9
                            font.letterSpacing: 0.8
                            color: OstrelColorsX.colors.textMuted
                        }
                    }
                    ReportBar {
                        objectName: "goalBar"
                        Layout.fillWidth: true
                        value: root.goal.progress
                        color: root.goal.todayMin < root.goal.goal ? root.orange
                                                                   : OstrelColorsX.colors.success
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "todayFocused"
                            Layout.fillWidth: true
                            textFormat: Text.StyledText
                            text: "<b>" + root.goal.todayMin + "m</b><font color=\""
                                  + OstrelColorsX.colors.textMuted + "\"> focused</font>"
                            font.pixelSize: 12
                            color: OstrelColorsX.colors.textPrimary
                        }
                        Text {
                            objectName: "goalToGo"
                            text: root.view.goalToGo
                            font.pixelSize: 12
                            font.bold: root.goal.goalHit
                            color: root.goal.goalHit ? root.orange : OstrelColorsX.colors.textMuted
                        }
                    }
                }
            }
        }
    }

    FlippableCard {
        objectName: "refocusCard"
        width: parent.width
        height: 140
        title: "REFOCUS RATE"
        backText: "When you drifted during a session (switched apps), how often did you come back and finish? High refocus rate = strong urge resistance."

        GlassCard {
            height: 140
            padding: 20
            backdrop: root.backdrop

            RowLayout {
                width: parent.width
                height: 100
                spacing: 20

                ColumnLayout {
                    // Two columns of equal width.
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.maximumWidth: 100000
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 2

                    ReportCountUp {
                        id: rateCount
                        value: root.refocus.rate
                    }
                    Text {
                        text: "REFOCUS RATE"
                        font: OstrelTheme.sectionLabel.font
                        color: OstrelTheme.sectionLabel.color
                    }
                    Text {
                        objectName: "refocusRate"
                        readonly property int shown: Math.round(rateCount.shown)
                        text: root.refocus.hasDrifts ? shown + "%" : "—"
                        font.pixelSize: 40
                        font.bold: true
                        font.letterSpacing: -1
                        color: shown >= 70 ? OstrelColorsX.colors.accent
                                           : shown >= 40 ? OstrelColorsX.colors.textPrimary
                                                         : root.orange
                    }
                    Text {
                        objectName: "refocusSummary"
                        text: root.view.refocusSummary
                        font.pixelSize: 12
                        color: OstrelColorsX.colors.textSecondary
                    }
                }

                ColumnLayout {
                    objectName: "refocusDetail"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.maximumWidth: 100000
                    Layout.alignment: Qt.AlignVCenter
                    visible: root.refocus.hasDrifts
                    spacing: 6

                    ReportBar {
                        Layout.fillWidth: true
                        implicitHeight: 28
                        value: root.refocus.fraction
                        color: OstrelColorsX.colors.accent
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "refocusBack"
                            Layout.fillWidth: true
                            text: root.refocus.back + " back"
                            font.pixelSize: 12
                            font.bold: true
                            color: OstrelColorsX.colors.accent
                        }
                        Text {
                            objectName: "refocusLost"
                            text: root.refocus.lost + " lost"
                            font.pixelSize: 12
                            color: OstrelColorsX.colors.textMuted
                        }
                    }
                    Row {
                        visible: root.refocus.earlyQuits > 0
                        spacing: 4
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "bolt"
                            size: 14
                            color: root.orange
                        }
                        Text {
                            objectName: "earlyQuits"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.refocus.earlyQuits + " quit before 5m"
                            font.pixelSize: 12
                            color: root.orange
                        }
                    }
                }
            }
        }
    }
}
