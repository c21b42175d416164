import QtQuick
import Pelto

// A horizontal strip of equal items that bounces at its ends, with a small centred indicator
// under it once there is more than one item: a track of 0.4 of the width and a thumb of the
// track's width divided by the item count, following the scroll position.
Column {
    id: root

    property var model: []
    readonly property int itemCount: model ? model.length : 0
    property real itemHeight: 160
    property real itemWidth: 340
    property Component delegate: null
    property real fraction: 0
    readonly property alias list: list

    spacing: OstrelTheme.spacingSm

    ListView {
        id: list
        objectName: "hscrollList"
        width: root.width
        height: root.itemHeight
        orientation: ListView.Horizontal
        spacing: OstrelTheme.spacingSm
        clip: true
        boundsBehavior: Flickable.DragAndOvershootBounds
        model: root.model
        delegate: root.delegate

        onContentXChanged: {
            const extent = contentWidth - width
            if (extent > 0)
                root.fraction = Math.max(0, Math.min(1, (contentX - originX) / extent))
        }
    }

    Item {
        visible: root.itemCount > 1
        width: root.width
        height: 3

        Rectangle {
            id: track
            objectName: "hscrollTrack"
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.width * 0.4
            height: 3
            radius: 1.5
            color: OstrelColorsX.withOpacity(OstrelColorsX.colors.border, 0.15)

            Rectangle {
                objectName: "hscrollThumb"
                width: track.width / Math.max(1, root.itemCount)
                height: 3
                radius: 1.5
                x: root.fraction * (track.width - width)
                color: OstrelColorsX.withOpacity(OstrelColorsX.colors.textMuted, 0.5)
            }
        }
    }
}
