import QtQuick
import QtQuick.Layouts
import Pelto

// One session of the sessions strip: its start time in a chip tinted with its tone (accent when
// completed, else orange), the intention, how it ended and its length, and its time line below.
// The texts and the tone come with the line (ReportRules).
Rectangle {
    id: root

    required property reportSessionLine line
    readonly property reportSession session: line.session
    readonly property color tone: line.tone

    radius: OstrelTheme.radiusL
    color: OstrelTheme.whiteAt(0.04)
    border.width: 1
    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.35)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: OstrelTheme.spacingMl
        spacing: OstrelTheme.spacingSm

        RowLayout {
            Layout.fillWidth: true
            spacing: OstrelTheme.spacingS

            Rectangle {
                implicitWidth: startLabel.implicitWidth + 14
                implicitHeight: startLabel.implicitHeight + 6
                radius: OstrelTheme.radiusS
                color: Qt.rgba(root.tone.r, root.tone.g, root.tone.b, 0.16)
                Text {
                    id: startLabel
                    objectName: "sessionStart"
                    anchors.centerIn: parent
                    text: root.line.start
                    font.pixelSize: OstrelTheme.fontSmall
                    font.bold: true
                    color: root.tone
                }
            }
            Text {
                objectName: "sessionIntention"
                Layout.fillWidth: true
                text: root.session.intention
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: OstrelTheme.fontLabel
                color: OstrelColorsX.colors.textSecondary
            }
            Icon {
                objectName: "sessionOutcome"
                name: root.session.completed ? "check_circle" : "cancel"
                size: 16
                color: root.session.completed ? OstrelColorsX.colors.success : OstrelColorsX.colors.orange
            }
            Text {
                objectName: "sessionDuration"
                text: root.line.length
                font.pixelSize: OstrelTheme.fontLabel
                font.bold: true
                color: root.session.completed ? OstrelColorsX.colors.textPrimary
                                              : OstrelColorsX.colors.textMuted
            }
        }

        // The graph's labels end 6 above its foot, so it sits at the tile's bottom, the spare
        // height between it and the top row: the tile reads balanced.
        Item { Layout.fillHeight: true }

        SessionGraphPainter {
            objectName: "sessionGraph"
            Layout.fillWidth: true
            Layout.preferredHeight: 80
            session: root.session
            colors: OstrelColorsX.colors
        }
    }
}
