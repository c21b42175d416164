import QtQuick
import QtQuick.Layouts
import Pelto

// PATTERNS: the danger window, the average switches per session and the first distractions
// outside productive work (the view picks them and their colours). Turns over to explain itself.
// Fills the height its row gives it.
FlippableCard {
    id: root
    objectName: "patternsCard"

    required property reportMetrics metrics
    required property reportView view
    property Item backdrop: null

    title: "PATTERNS"
    backText: "Your danger window is the time of day you most often break focus. The distraction list shows which apps pull you away most."

    ReportCardFront {
        height: root.height
        padding: 18
        backdrop: root.backdrop
        spacing: OstrelTheme.spacingXs
        fill: true
        title: root.title

        Item { Layout.fillHeight: true }
        Text {
            objectName: "dangerLabel"
            visible: root.metrics.dangerLabel !== ""
            text: root.metrics.dangerLabel
            font.pixelSize: OstrelTheme.fontTitleLarge
            font.bold: true
            color: OstrelColorsX.colors.orange
        }
        Text {
            visible: root.metrics.dangerLabel !== ""
            text: "danger window"
            font.pixelSize: OstrelTheme.fontCaption
            color: OstrelColorsX.colors.textMuted
        }
        Row {
            Layout.topMargin: 6
            visible: root.metrics.avgSwitches > 0
            spacing: 6
            Text {
                objectName: "avgSwitches"
                anchors.baseline: switchesLabel.baseline
                text: root.metrics.avgSwitches
                font.pixelSize: OstrelTheme.fontTitle
                font.bold: true
                color: OstrelColorsX.colors.textPrimary
            }
            Text {
                id: switchesLabel
                text: "switches / session"
                font.pixelSize: OstrelTheme.fontCaption
                color: OstrelColorsX.colors.textMuted
            }
        }
        Repeater {
            model: root.view.distractions
            delegate: RowLayout {
                id: distraction
                required property reportDistractionLine modelData
                Layout.fillWidth: true
                spacing: 6
                Rectangle {
                    width: 7
                    height: 7
                    radius: 3.5
                    color: distraction.modelData.tone
                }
                Text {
                    objectName: "distractionApp"
                    Layout.fillWidth: true
                    text: distraction.modelData.app
                    elide: Text.ElideRight
                    font.pixelSize: OstrelTheme.fontSmall
                    color: OstrelColorsX.colors.textSecondary
                }
                Text {
                    objectName: "distractionCount"
                    text: distraction.modelData.count
                    font.pixelSize: OstrelTheme.fontSmall
                    font.bold: true
                    color: OstrelColorsX.colors.textPrimary
                }
            }
        }
    }
}
