import QtQuick
import Qt5Compat.GraphicalEffects

// One blurred copy of a backdrop (the page's wallpaper layer), which every glass surface over it
// samples instead of blurring its own piece: N cards cost one blur. Made by BackdropBlurs, never
// shown itself. The blur is kept as a texture and redone only when the backdrop changes, so a
// still wallpaper is blurred once, a video once per frame.
//
// The copy reaches `margin` beyond each edge of the backdrop, where the backdrop has no pixels,
// so that glass near the window's edge darkens toward it as it did when each card blurred its own
// surroundings.
//
// The blur works on a copy at a quarter of the size (`reduction`) and is drawn back scaled up:
// a blur this wide leaves no detail that the full size would keep, and a sixteenth of the pixels
// is what lets a video wallpaper play on a software rasteriser, where every frame of the video
// redoes the blur on the CPU.
Item {
    id: root

    property Item source: null
    // FastBlur's radius.
    property real radius: 64
    readonly property real margin: 48
    // How much smaller than the backdrop the blur is worked out: a quarter for the wide blurs the
    // glass uses; a narrow one would lose its shape at that size.
    readonly property real reduction: radius >= 32 ? 4 : 1
    // FastBlur mixes halved copies of its source, picked by the radius (64 takes the 16th and
    // 32nd, 48 the 8th and 16th ...). On a quarter-size source the same blur is the copies two
    // halvings up, which this radius picks; so the glass looks as it did at full size.
    readonly property real reducedRadius: reduction === 1
                                          ? radius
                                          : 64 * Math.pow(Math.sqrt(radius / 64) - 1 / 3, 2)
    // What the glass surfaces sample: in this item's coordinates, a point of the backdrop lies at
    // itself plus `margin`.
    readonly property Item blurred: blur

    width: source ? source.width + 2 * margin : 0
    height: source ? source.height + 2 * margin : 0
    visible: false

    // The backdrop went away with its page; the glass over it went too.
    onSourceChanged: {
        if (!source)
            destroy()
    }

    ShaderEffectSource {
        id: pixels
        width: root.width / root.reduction
        height: root.height / root.reduction
        sourceItem: root.source
        sourceRect: Qt.rect(-root.margin, -root.margin, root.width, root.height)
        hideSource: false
        visible: false
        live: true
    }

    FastBlur {
        id: blur
        width: pixels.width
        height: pixels.height
        transform: Scale {
            xScale: root.reduction
            yScale: root.reduction
        }
        source: pixels
        radius: root.reducedRadius
        transparentBorder: false
        // Kept as a texture: the glass surfaces copy their rectangles out of it without blurring
        // again.
        cached: true
    }
}
