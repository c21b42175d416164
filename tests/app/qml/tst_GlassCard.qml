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

            Item {
                id: backdrop
                anchors.fill: parent
                Rectangle { width: 300; height: 300; color: "white" }
                Rectangle { x: 300; width: 300; height: 300; color: "black" }
            }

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

    // Red channel 10 px either side of the edge, inside the card.
    function edgeStep(scene) {
        const image = grabImage(scene)
        return Math.abs(image.pixel(290, 150).r - image.pixel(310, 150).r)
    }

    function test_blursWhatLiesBehindAfterScrolling() {
        const scene = createTemporaryObject(sceneComponent, testCase)
        waitForRendering(scene)
        scene.flick.contentX = 200
        // The card follows at the next frame (a grab alone renders without one).
        waitForRendering(scene)
        if (GraphicsInfo.api === GraphicsInfo.Software) {
            // Plain fill: the edge stays sharp behind it (white under 54 % glass vs black).
            tryVerify(() => edgeStep(scene) > 0.4, 3000)
            return
        }
        // Sharp, 20 px apart would differ by ~0.46 (white vs black under the glass); blurred,
        // much less. A card still showing the backdrop under its old place would be dark on
        // both sides, the edge included.
        // On a loaded machine the frame that moves the blur can come late: wait for it.
        tryVerify(() => {
            const image = grabImage(scene)
            const edge = image.pixel(300, 150).r
            const step = Math.abs(image.pixel(290, 150).r - image.pixel(310, 150).r)
            return step < 0.3 && edge > 0.15 && edge < 0.4
        }, 10000, "the card shows the edge blurred at its new place")
    }
}
