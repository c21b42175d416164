import QtQuick
import QtQuick.Layouts
import Pelto

// WHY YOU BREAK: the dominant concentration leak, its evidence and a tip, in the leak's colour.
// Turns over to explain the four leaks. Fills the height its row gives it.
FlippableCard {
    id: root
    objectName: "leakCard"

    required property reportLeakView leak
    property Item backdrop: null
    readonly property color tone: leak.tone

    title: "WHY YOU BREAK"
    backText: "Based on Vantrell's 4 concentration leaks: Boredom (task too easy), Energy (fatigue/timing), Urge (habit loops), and External (notifications). Pelto diagnoses which leak dominates your pattern."

    ReportCardFront {
        height: root.height
        padding: 18
        backdrop: root.backdrop
        spacing: OstrelTheme.spacingXs
        fill: true

        Row {
            spacing: 6
            Icon {
                objectName: "leakIcon"
                anchors.verticalCenter: parent.verticalCenter
                name: root.leak.icon
                size: 16
                color: root.tone
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "WHY YOU BREAK"
                font: OstrelTheme.sectionLabel.font
                color: OstrelTheme.sectionLabel.color
            }
        }
        Item { Layout.fillHeight: true }
        Text {
            objectName: "leakType"
            text: root.leak.type
            font.pixelSize: OstrelTheme.fontTitleLarge
            font.bold: true
            color: OstrelColorsX.colors.textPrimary
        }
        Text {
            objectName: "leakEvidence"
            Layout.fillWidth: true
            text: root.leak.evidence
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: OstrelTheme.fontSmall
            color: OstrelColorsX.colors.textSecondary
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: OstrelTheme.spacingXs
            implicitHeight: tip.implicitHeight + 12
            radius: OstrelTheme.radiusS
            color: OstrelColorsX.withOpacity(root.tone, 0.12)
            Text {
                id: tip
                objectName: "leakTip"
                x: 8
                y: 6
                width: parent.width - 16
                text: root.leak.tip
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: OstrelTheme.fontSmall
                font.italic: true
                color: root.tone
            }
        }
    }
}
