import QtQuick
import QtQuick.Layouts
import Pelto

// The today panel: the day's focus minutes counting up, the average session and the change
// against the day before (the view picks its arrow and colour), or a line saying there is
// nothing yet; under them the split in and off session once the agent saw time off session.
GlassCard {
    id: root
    objectName: "heroCard"

    required property reportMetrics metrics
    required property reportView view
    readonly property int total: metrics.heroTotalMin

    padding: 22

    ColumnLayout {
        width: parent.width
        spacing: OstrelTheme.spacingSm

        Text {
            text: "TODAY"
            font: OstrelTheme.sectionLabel.font
            color: OstrelTheme.sectionLabel.color
        }

        RowLayout {
            visible: root.total !== 0
            Layout.fillWidth: true
            spacing: OstrelTheme.spacingL

            ColumnLayout {
                spacing: OstrelTheme.spacingXxs
                ReportCountUp {
                    id: heroCount
                    value: root.total
                }
                Text {
                    objectName: "heroTotal"
                    readonly property int minutes: Math.round(heroCount.shown)
                    text: minutes === 0 ? "—" : Durations.text(minutes)
                    font.pixelSize: OstrelTheme.fontDisplayLarge
                    font.bold: true
                    color: OstrelColorsX.colors.textPrimary
                }
                Text {
                    text: "focus reclaimed"
                    font: OstrelTheme.bodyMedium.font
                    color: OstrelColorsX.colors.textSecondary
                }
            }

            Item {
                Layout.fillWidth: true
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                spacing: OstrelTheme.spacingXxs
                Text {
                    objectName: "heroAvg"
                    Layout.alignment: Qt.AlignRight
                    text: root.view.avgSession
                    font.pixelSize: OstrelTheme.fontTitleLarge
                    font.bold: true
                    color: OstrelColorsX.colors.textPrimary
                }
                Text {
                    Layout.alignment: Qt.AlignRight
                    text: "avg session"
                    font: OstrelTheme.bodySmall.font
                    color: OstrelColorsX.colors.textMuted
                }
                Row {
                    objectName: "heroTrend"
                    Layout.alignment: Qt.AlignRight
                    visible: root.metrics.hasChangePct
                    spacing: OstrelTheme.spacingXs
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: root.view.changeIcon
                        size: 16
                        color: root.view.changeTone
                    }
                    Text {
                        objectName: "heroChange"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.view.change
                        font.pixelSize: OstrelTheme.fontLabel
                        font.bold: true
                        color: root.view.changeTone
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "vs yesterday"
                        font.pixelSize: OstrelTheme.fontCaption
                        color: OstrelColorsX.colors.textMuted
                    }
                }
            }
        }

        Text {
            objectName: "heroNoData"
            visible: root.total === 0
            text: "No focus data yet — start using your device"
            font: OstrelTheme.bodyMedium.font
            color: OstrelColorsX.colors.textSecondary
        }

        Text {
            objectName: "heroSplit"
            visible: root.total > 0 && root.metrics.dayMin > 0
                     && root.metrics.agentOffSessionMin > 0
            text: root.view.split
            font.pixelSize: OstrelTheme.fontCaption
            color: OstrelColorsX.colors.textMuted
        }
    }
}
