import QtQuick
import Qt5Compat.GraphicalEffects

// What lies behind the onboarding card, blurred and cut to the card's rounded shape. Needs the
// page's background layer as `backdrop` (never an ancestor of this item); without it, or on the
// software renderer, which draws no shader effects, it draws nothing.
Item {
    id: root

    property Item backdrop: null
    property real radius: 24
    property real blurStrength: 24
    readonly property bool blurring: root.backdrop !== null
                                     && GraphicsInfo.api !== GraphicsInfo.Software

    // The backdrop taken a little wider than the card, so that its edges blur from real pixels.
    Item {
        id: frost
        anchors.fill: parent
        visible: false

        readonly property real margin: 48

        ShaderEffectSource {
            id: pixels
            x: -frost.margin
            y: -frost.margin
            width: root.width + 2 * frost.margin
            height: root.height + 2 * frost.margin
            sourceItem: root.blurring ? root.backdrop : null
            // Where the card sits over the backdrop; the geometry it reads keeps it in place when
            // the window is resized.
            // qmllint disable type
            sourceRect: {
                if (!root.backdrop)
                    return Qt.rect(0, 0, 0, 0)
                const watched = [root.x, root.y, root.width, root.height,
                                 root.parent ? root.parent.x : 0, root.parent ? root.parent.y : 0]
                return root.mapToItem(root.backdrop, -frost.margin, -frost.margin,
                                      root.width + 2 * frost.margin,
                                      root.height + 2 * frost.margin)
            }
            // qmllint enable type
            hideSource: false
            visible: false
            live: true
        }

        FastBlur {
            x: -frost.margin
            y: -frost.margin
            width: pixels.width
            height: pixels.height
            source: pixels
            radius: root.blurStrength * 2
            transparentBorder: false
        }
    }

    Rectangle {
        id: shape
        anchors.fill: parent
        radius: root.radius
        visible: false
    }

    OpacityMask {
        anchors.fill: parent
        visible: root.blurring
        source: root.blurring ? frost : null
        maskSource: shape
    }
}
