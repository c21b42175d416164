import QtQuick
import Qt5Compat.GraphicalEffects
import Pelto

// The frosted card every screen is built from: what lies behind it blurred, under a 20-radius
// rounded box in the glass fill with a faint white edge and two soft shadows; its content inset
// by `padding` (children stack top to bottom). Without a width it is as wide as its content;
// give it a width (or anchors) to stretch it, and the content may then fill `parent.width`.
//
// The blur needs `backdrop`: the page's background layer (never an ancestor of the card). Without
// one, or on the software renderer, which draws no shader effects, the card is its translucent
// fill alone.
Item {
    id: root

    default property alias content: contentHolder.data
    property real padding: 0
    property Item backdrop: null

    readonly property real radius: 20
    readonly property real blurRadius: 28
    readonly property bool blurring: backdrop !== null && GraphicsInfo.api !== GraphicsInfo.Software

    implicitWidth: contentHolder.implicitWidth + 2 * padding
    implicitHeight: contentHolder.implicitHeight + 2 * padding

    // Two black shadows: a wide one 8 down and a tight one 2 down. Each is drawn once into an
    // image that later frames reuse, instead of being computed afresh for every pixel of every
    // frame (on a software rasteriser that was a fifth of a frame's cost).
    RectangularGlow {
        x: 0
        y: 8
        width: root.width
        height: root.height
        glowRadius: 14
        spread: 0
        cornerRadius: root.radius + glowRadius
        color: Qt.rgba(0, 0, 0, 0.25)
        cached: true
    }
    RectangularGlow {
        x: 0
        y: 2
        width: root.width
        height: root.height
        glowRadius: 3
        spread: 0
        cornerRadius: root.radius + glowRadius
        color: Qt.rgba(0, 0, 0, 0.08)
        cached: true
    }

    // The blurred backdrop, taken a little wider than the card so its edges blur from real
    // pixels, then cut to the card's rounded shape.
    Item {
        id: frost
        anchors.fill: parent
        visible: false

        readonly property real margin: 48

        // Points the backdrop's pixels at where the card sits over it now. Called before each
        // frame, so moves of the card or any ancestor (a scrolled list, a resized window) are
        // followed without each of them having to be watched.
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
            // FastBlur's widest setting; close to a Gaussian of deviation 28 at a fraction of
            // its cost.
            radius: 64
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
    onXChanged: frost.track()
    onYChanged: frost.track()
    onWidthChanged: frost.track()
    onHeightChanged: frost.track()

    Rectangle {
        id: frostMask
        anchors.fill: parent
        radius: root.radius
        visible: false
    }

    OpacityMask {
        anchors.fill: parent
        visible: root.blurring
        source: root.blurring ? frost : null
        maskSource: frostMask
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: OstrelColorsX.colors.glassFill
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    Column {
        id: contentHolder
        x: root.padding
        y: root.padding
        width: Math.max(0, root.width - 2 * root.padding)
        height: Math.max(0, root.height - 2 * root.padding)
    }
}
