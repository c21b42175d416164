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

    // Two black shadows: a wide one 8 down and a tight one 2 down.
    RectangularGlow {
        x: 0
        y: 8
        width: root.width
        height: root.height
        glowRadius: 14
        spread: 0
        cornerRadius: root.radius + glowRadius
        color: Qt.rgba(0, 0, 0, 0.25)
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
    }

    // The blurred backdrop, taken a little wider than the card so its edges blur from real
    // pixels, then cut to the card's rounded shape.
    Item {
        id: frost
        anchors.fill: parent
        visible: false

        readonly property real margin: 48

        ShaderEffectSource {
            id: backdropPixels
            x: -frost.margin
            y: -frost.margin
            width: root.width + 2 * frost.margin
            height: root.height + 2 * frost.margin
            sourceItem: root.blurring ? root.backdrop : null
            // Where the card sits over the backdrop; moves and resizes of the card and its
            // parent reach it through the geometry the binding reads.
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
            width: backdropPixels.width
            height: backdropPixels.height
            source: backdropPixels
            radius: root.blurRadius * 2
            transparentBorder: false
        }
    }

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
