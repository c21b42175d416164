import QtQuick
import QtQuick.Layouts
import Pelto

// One milestone: its emoji, name and goal, a bar toward its target and "current / target";
// brighter once reached, when the bar turns to the success colour.
Rectangle {
    id: root

    required property milestoneData milestone
    // qmllint disable type
    readonly property color tone: Qt.rgba(((milestone.color >> 16) & 0xff) / 255,
                                          ((milestone.color >> 8) & 0xff) / 255,
                                          (milestone.color & 0xff) / 255, 1)
    // qmllint enable type

    radius: OstrelTheme.radiusL
    color: Qt.rgba(tone.r, tone.g, tone.b, milestone.reached ? 0.6 : 0.45)
    border.width: 1
    border.color: Qt.rgba(tone.r, tone.g, tone.b, milestone.reached ? 0.7 : 0.5)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: OstrelTheme.spacingM
        spacing: OstrelTheme.spacingXs

        Text {
            text: root.milestone.emoji
            font.pixelSize: OstrelTheme.fontHeadlineSmall
        }
        Item { Layout.fillHeight: true }
        Text {
            objectName: "milestoneTitle"
            Layout.fillWidth: true
            text: root.milestone.title
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: OstrelTheme.fontBody
            font.bold: true
            color: OstrelColorsX.colors.textPrimary
        }
        Text {
            Layout.fillWidth: true
            text: root.milestone.subtitle
            elide: Text.ElideRight
            font.pixelSize: OstrelTheme.fontSmall
            color: OstrelColorsX.colors.textSecondary
        }
        ReportBar {
            Layout.fillWidth: true
            Layout.topMargin: 4
            implicitHeight: 4
            value: root.milestone.progress
            color: root.milestone.reached ? OstrelColorsX.colors.success
                                          : Qt.rgba(root.tone.r, root.tone.g, root.tone.b, 0.6)
        }
        Text {
            objectName: "milestoneCount"
            text: root.milestone.current + " / " + root.milestone.target
            font.pixelSize: OstrelTheme.fontCaption
            color: OstrelColorsX.colors.textMuted
        }
    }
}
