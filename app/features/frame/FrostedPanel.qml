import QtQuick
import Qt5Compat.GraphicalEffects
import Pelto

// A rounded, clipped pane that blurs what lies behind it in `backdrop` (never an ancestor) under
// a translucent fill and a faint white hairline. The sidebar's frame; on the software renderer,
// which draws no shader effects, it is the fill alone. Children go into its clipped content.
Item {
    id: root

    default property alias content: contentHolder.data
    property Item backdrop: null
    property real radius: 12
    // FastBlur's radius for the pane's blur strength.
    property real blurRadius: 48
    property color fill: OstrelColorsX.withOpacity(OstrelColorsX.colors.surface, 0.55)

    readonly property bool blurring: backdrop !== null && GraphicsInfo.api !== GraphicsInfo.Software

    Item {
        id: frost
        anchors.fill: parent
        visible: false

        readonly property real margin: 32

        // Follows the pane over the backdrop before every frame, so the width animation and
        // window resizes need no watcher of their own.
        function track() {
            if (!root.blurring)
                return
            const area = root.mapToItem(root.backdrop, -margin, -margin, root.width + 2 * margin,
                                        root.height + 2 * margin)
            const current = backdropPixels.sourceRect
            if (current.x === area.x && current.y === area.y && current.width === area.width
                    && current.height === area.height)
                return
            // qmllint disable type
            backdropPixels.sourceRect = area
            // qmllint enable type
        }

        ShaderEffectSource {
            id: backdropPixels
            x: -frost.margin
            y: -frost.margin
            width: root.width + 2 * frost.margin
            height: root.height + 2 * frost.margin
            sourceItem: root.blurring ? root.backdrop : null
            hideSource: false
            visible: false
            live: true
        }

        FastBlur {
            x: -frost.margin
            y: -frost.margin
            width: backdropPixels.width
            height: backdropPixels.height
            source: backdropPixels
            radius: root.blurRadius
            transparentBorder: false
        }
    }

    Connections {
        target: root.blurring ? root.Window.window : null
        function onAfterAnimating() {
            frost.track()
        }
    }

    Component.onCompleted: frost.track()
    onBlurringChanged: frost.track()

    Rectangle {
        id: mask
        anchors.fill: parent
        radius: root.radius
        visible: false
    }

    OpacityMask {
        anchors.fill: parent
        visible: root.blurring
        source: root.blurring ? frost : null
        maskSource: mask
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.fill
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    Item {
        id: contentHolder
        anchors.fill: parent
        clip: true
    }
}
