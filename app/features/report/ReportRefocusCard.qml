import QtQuick
import QtQuick.Layouts
import Pelto

// REFOCUS RATE: the share of drifts the user came back from, counting up in the colour the view
// gives the rate, a summary under it, and beside it a bar of drifts refocused, how many came back
// and were lost, and the sessions quit early. Turns over to explain itself.
FlippableCard {
    id: root
    objectName: "refocusCard"

    required property refocusRate refocus
    required property reportView view
    property Item backdrop: null

    height: 140
    title: "REFOCUS RATE"
    backText: "When you drifted during a session (switched apps), how often did you come back and finish? High refocus rate = strong urge resistance."

    GlassCard {
        height: 140
        padding: OstrelTheme.spacingXl
        backdrop: root.backdrop

        RowLayout {
            width: parent.width
            height: 100
            spacing: OstrelTheme.spacingXl

            ColumnLayout {
                // Two columns of equal width.
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.maximumWidth: 100000
                Layout.alignment: Qt.AlignVCenter
                spacing: OstrelTheme.spacingXxs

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
                    font.pixelSize: OstrelTheme.fontDisplaySmall
                    font.bold: true
                    font.letterSpacing: -1
                    color: root.view.refocusTone
                }
                Text {
                    objectName: "refocusSummary"
                    text: root.view.refocusSummary
                    font.pixelSize: OstrelTheme.fontSmall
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
                        text: root.view.refocusBack
                        font.pixelSize: OstrelTheme.fontSmall
                        font.bold: true
                        color: OstrelColorsX.colors.accent
                    }
                    Text {
                        objectName: "refocusLost"
                        text: root.view.refocusLost
                        font.pixelSize: OstrelTheme.fontSmall
                        color: OstrelColorsX.colors.textMuted
                    }
                }
                Row {
                    visible: root.refocus.earlyQuits > 0
                    spacing: OstrelTheme.spacingXs
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "bolt"
                        size: 14
                        color: OstrelColorsX.colors.orange
                    }
                    Text {
                        objectName: "earlyQuits"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.view.earlyQuits
                        font.pixelSize: OstrelTheme.fontSmall
                        color: OstrelColorsX.colors.orange
                    }
                }
            }
        }
    }
}
