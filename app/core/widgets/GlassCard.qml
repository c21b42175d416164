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
    // Draws the content once into a texture that later frames reuse, until the content changes:
    // for a card that stays still while something else on the page moves (a rolling clock), so
    // a frame redraws one picture of the card instead of each of its texts and shapes. What
    // reaches outside the card is cut off then.
    property bool cacheContent: false

    readonly property real radius: OstrelTheme.cardRadius
    readonly property real blurRadius: 28
    readonly property bool blurring: backdrop !== null && GraphicsInfo.api !== GraphicsInfo.Software

    implicitWidth: contentHolder.implicitWidth + 2 * padding
    implicitHeight: contentHolder.implicitHeight + 2 * padding

    // The card's glass (shadows, blur, fill and edge) as one picture: over a still backdrop a
    // frame that changes something else (a rolling clock) blends it once instead of drawing its
    // four layers again, a quarter of a frame's cost on a software rasteriser. Over a moving
    // backdrop the picture would be redrawn for every frame of it, one pass more, so it is not
    // kept then. It reaches `reach` beyond the card for the shadows. A hidden card (the home
    // page's timer card during a session) lets its picture go: each one held is a texture and a
    // depth buffer of the card's size.
    Item {
        id: surface
        readonly property real reach: 24
        readonly property bool moving: BackdropBlurs.moving(root.backdrop)
        x: -reach
        y: -reach
        width: root.width + 2 * reach
        height: root.height + 2 * reach
        layer.enabled: root.visible && !moving

        // Two black shadows: a wide one 8 down and a tight one 2 down. Over a moving backdrop
        // each is drawn once into an image that later frames reuse, instead of being computed
        // afresh for every pixel of every frame (on a software rasteriser that was a fifth of a
        // frame's cost); over a still one the card's picture holds them already, and an image of
        // each besides would only take memory.
        RectangularGlow {
            x: surface.reach
            y: surface.reach + 8
            width: root.width
            height: root.height
            glowRadius: 14
            spread: 0
            cornerRadius: root.radius + glowRadius
            color: OstrelTheme.blackAt(0.25)
            cached: surface.moving
        }
        RectangularGlow {
            x: surface.reach
            y: surface.reach + 2
            width: root.width
            height: root.height
            glowRadius: 3
            spread: 0
            cornerRadius: root.radius + glowRadius
            color: OstrelTheme.blackAt(0.08)
            cached: surface.moving
        }

        // What lies behind, blurred: the card's rectangle of the backdrop's one shared blurred copy.
        FrostedBackdrop {
            x: surface.reach
            y: surface.reach
            width: root.width
            height: root.height
            backdrop: root.backdrop
            radius: root.radius
            // FastBlur's widest setting; close to a Gaussian of deviation 28 at a fraction of its
            // cost.
            blurRadius: 64
        }

        Rectangle {
            x: surface.reach
            y: surface.reach
            width: root.width
            height: root.height
            radius: root.radius
            color: OstrelColorsX.colors.glassFill
            border.width: 0.5
            border.color: OstrelTheme.whiteAt(0.12)
        }
    }

    Column {
        id: contentHolder
        x: root.padding
        y: root.padding
        layer.enabled: root.cacheContent
        width: Math.max(0, root.width - 2 * root.padding)
        height: Math.max(0, root.height - 2 * root.padding)
    }
}
