import QtQuick
import Pelto

// A card with an explanation on its back. The front is the card given as the child (a GlassCard);
// the small "i" badge at its top right turns it over, and a tap anywhere on the back turns it
// back, at once. Each new card starts on its front.
Item {
    id: root

    default property Item front: null
    property string backText: ""
    property string title: ""
    property bool flipped: false

    implicitWidth: front ? front.implicitWidth : 0
    implicitHeight: flipped ? back.height : (front ? front.height : 0)

    function flip() {
        root.flipped = !root.flipped
    }

    onFrontChanged: {
        if (!front)
            return
        front.parent = frontFace
        front.width = Qt.binding(() => root.width)
    }

    Item {
        id: frontFace
        objectName: "flipFront"
        width: root.width
        height: root.front ? root.front.height : 0
        visible: !root.flipped

        Rectangle {
            id: badge
            objectName: "flipBadge"
            z: 1
            width: 24
            height: 24
            radius: OstrelTheme.radiusM
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: OstrelTheme.spacingS
            anchors.rightMargin: OstrelTheme.spacingS
            color: OstrelTheme.whiteAt(0.08)
            border.width: 0.5
            border.color: OstrelTheme.whiteAt(0.15)

            Text {
                anchors.centerIn: parent
                text: "i"
                font.italic: true
                font.bold: true
                font.pixelSize: OstrelTheme.fontLabel
                font.family: "serif"
                color: OstrelColorsX.colors.textMuted
            }

            TapHandler {
                onTapped: root.flip()
            }
        }
    }

    Rectangle {
        id: back
        objectName: "flipBack"
        visible: root.flipped
        width: root.width
        height: backColumn.implicitHeight + 32
        radius: OstrelTheme.radiusL
        color: OstrelColorsX.colors.glassFill
        border.width: 0.5
        border.color: OstrelTheme.whiteAt(0.10)

        Column {
            id: backColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: OstrelTheme.spacingS

            Text {
                objectName: "flipTitle"
                visible: root.title.length > 0
                width: parent.width
                text: root.title
                color: OstrelColorsX.colors.textPrimary
                font.pixelSize: OstrelTheme.fontSmall
                font.bold: true
                font.letterSpacing: 1.0
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "flipText"
                width: parent.width
                text: root.backText
                color: OstrelColorsX.colors.textSecondary
                font.pixelSize: OstrelTheme.fontSmall
                lineHeight: 1.25
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "flipHint"
                width: parent.width
                text: "tap to go back"
                color: OstrelColorsX.colors.textMuted
                font.pixelSize: OstrelTheme.fontCaptionSmall
                horizontalAlignment: Text.AlignRight
            }
        }

        TapHandler {
            onTapped: root.flip()
        }
    }
}
