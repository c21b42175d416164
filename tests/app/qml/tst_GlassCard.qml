import QtQuick
import QtTest
import Pelto

// The glass over a sharp black and white edge: where the renderer runs shaders the card shows
// the edge blurred, also after the list holding the card scrolled it over the edge; on the
// software renderer it shows the edge through its plain translucent fill.
TestCase {
    id: testCase
    name: "GlassCard"
    width: 600
    height: 300
    when: windowShown
    visible: true

    Component {
        id: sceneComponent
        Item {
            width: 600
            height: 300
            property alias flick: flick
            property alias nudge: nudge

            Item {
                id: backdrop
                anchors.fill: parent
                Rectangle { width: 300; height: 300; color: "white" }
                Rectangle { x: 300; width: 300; height: 300; color: "black" }
            }

            // Changed by the test only to ask for one more frame.
            Rectangle { id: nudge; width: 2; height: 2; color: "black" }

            Flickable {
                id: flick
                anchors.fill: parent
                contentWidth: 1200
                contentHeight: 300
                // Starts over the black half only.
                GlassCard { x: 400; y: 50; width: 180; height: 200; backdrop: backdrop }
            }
        }
    }

    // Red channel 10 px either side of the edge and on it, inside the card.
    function edgePixels(scene) {
        const image = grabImage(scene)
        return [image.pixel(290, 150).r, image.pixel(300, 150).r, image.pixel(310, 150).r]
    }

    function blurredEdge(scene) {
        const [left, edge, right] = edgePixels(scene)
        return Math.abs(left - right) < 0.3 && edge > 0.15 && edge < 0.4
    }

    function test_blursWhatLiesBehindAfterScrolling() {
        const scene = createTemporaryObject(sceneComponent, testCase)
        waitForRendering(scene)
        scene.flick.contentX = 200
        // The card follows before the next frame. A grab renders without that step, and the
        // first frame seen may have been on its way before the scroll, so one more frame is
        // asked for before any grab.
        waitForRendering(scene)
        scene.nudge.color = "white"
        waitForRendering(scene)
        if (GraphicsInfo.api === GraphicsInfo.Software) {
            // Plain fill: the edge stays sharp behind it (white under 54 % glass vs black).
            tryVerify(() => {
                const [left, edge, right] = edgePixels(scene)
                return left - right > 0.4
            }, 3000)
            return
        }
        // Sharp, 20 px apart would differ by ~0.46 (white vs black under the glass); blurred,
        // much less. A card still showing the backdrop under its old place would be dark on
        // both sides, the edge included.
        // On a loaded machine the frame that moves the blur can come late.
        tryVerify(() => blurredEdge(scene), 10000, "edge pixels " + edgePixels(scene))
    }

    Component {
        id: manyCardsComponent
        Item {
            width: 600
            height: 300
            property alias backdrop: wallpaper

            Item {
                id: wallpaper
                anchors.fill: parent
                Rectangle { width: 300; height: 300; color: "white" }
                Rectangle { x: 300; width: 300; height: 300; color: "black" }
            }

            Row {
                y: 20
                spacing: 10
                Repeater {
                    model: 4
                    GlassCard { width: 120; height: 120; backdrop: wallpaper }
                }
            }
            FrostedPanel { y: 160; width: 200; height: 100; backdrop: wallpaper }
        }
    }

    function blurCopies(scene) {
        let copies = 0
        for (let i = 0; i < scene.children.length; ++i) {
            if (scene.children[i].objectName === "backdropBlur")
                ++copies
        }
        return copies
    }

    // Four cards over one backdrop make one blurred copy of it, the sidebar's stronger glass a
    // second; the software renderer, which draws no blur, makes none.
    function test_cardsShareOneBlurredCopy() {
        const scene = createTemporaryObject(manyCardsComponent, testCase)
        waitForRendering(scene)
        compare(blurCopies(scene), GraphicsInfo.api === GraphicsInfo.Software ? 0 : 2)
    }

    // A card keeps its glass as one picture over a still backdrop; when the backdrop itself
    // changes (another wallpaper chosen), the picture follows: the card over the white half turns
    // dark once that half is black.
    function test_followsAChangedBackdrop() {
        const scene = createTemporaryObject(manyCardsComponent, testCase)
        waitForRendering(scene)
        // Inside the first card, over the middle of the white half.
        const shade = () => grabImage(scene).pixel(60, 80).r
        const overWhite = shade()
        scene.backdrop.children[0].color = "black"
        // White and black under the glass differ by about 0.46.
        tryVerify(() => overWhite - shade() > 0.3, 10000,
                  "glass over white " + overWhite + ", over black " + shade())
    }
}
