import QtQuick
import Qt5Compat.GraphicalEffects
import Pelto

// What lies behind a glass surface, blurred and cut to its rounded shape: the surface's own
// rectangle of the one blurred copy of `backdrop` that every surface over it shares. `backdrop` is
// the page's background layer (never an ancestor of this item). Without one, or on the software
// renderer, which draws no shader effects, it draws nothing.
Item {
    id: root

    property Item backdrop: null
    property real radius: 20
    // FastBlur's radius; surfaces of one strength share one copy.
    property real blurRadius: 64
    // A hidden surface lets go of the copy, and with it its two textures of the surface's size.
    readonly property bool blurring: backdrop !== null && GraphicsInfo.api !== GraphicsInfo.Software
                                     && visible
    // The copy this surface samples; null while it draws nothing.
    property BackdropBlur shared: null

    function attach() {
        shared = blurring ? BackdropBlurs.of(backdrop, blurRadius) : null
        track()
    }

    // Points the copy's pixels at where the surface sits over the backdrop now. Called before
    // each frame, so moves of the surface or any ancestor (a scrolled list, a resized window, the
    // sidebar's width animation) are followed without each of them having to be watched.
    function track() {
        if (!shared)
            return
        const area = root.mapToItem(root.backdrop, 0, 0, root.width, root.height)
        const margin = shared.margin
        const current = pixels.sourceRect
        if (current.x === area.x + margin && current.y === area.y + margin
                && current.width === area.width && current.height === area.height)
            return
        // qmllint disable type
        pixels.sourceRect = Qt.rect(area.x + margin, area.y + margin, area.width, area.height)
        // qmllint enable type
    }

    ShaderEffectSource {
        id: pixels
        anchors.fill: parent
        sourceItem: root.shared
        // The copy holds no detail finer than its own reduced size: taking it at that size
        // spares a full-size pass per surface whenever the copy changes (each video frame).
        // qmllint disable type
        textureSize: root.shared ? Qt.size(Math.max(1, Math.ceil(width / root.shared.reduction)),
                                           Math.max(1, Math.ceil(height / root.shared.reduction)))
                                 : Qt.size(0, 0)
        // qmllint enable type
        hideSource: false
        visible: false
        live: true
    }

    Rectangle {
        id: shape
        anchors.fill: parent
        radius: root.radius
        visible: false
    }

    // The shape as the mask's texture, as the effect would take it by itself, but given up with
    // the copy.
    ShaderEffectSource {
        id: shapePixels
        anchors.fill: parent
        sourceItem: root.shared ? shape : null
        hideSource: false
        visible: false
    }

    OpacityMask {
        anchors.fill: parent
        visible: root.shared !== null
        source: root.shared ? pixels : null
        maskSource: shapePixels
    }

    Connections {
        target: root.shared ? root.Window.window : null
        function onAfterAnimating() {
            root.track()
        }
    }

    Component.onCompleted: attach()
    onBlurringChanged: attach()
    onBlurRadiusChanged: attach()
    onBackdropChanged: attach()
    onXChanged: track()
    onYChanged: track()
    onWidthChanged: track()
    onHeightChanged: track()
}
