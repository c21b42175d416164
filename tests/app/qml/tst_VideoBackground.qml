import QtQuick
import QtTest
import Pelto

// The video background over the real registry: what each variant plays, how it covers the
// window, the veil each screen uses, and the screens of the three wallpapers. The players show
// the preview stills on the xcb run and no picture offscreen (see QmlTestMain.cpp); both load
// at once.
// The backgrounds go on a visible stage: a TestCase itself is never drawn.
Item {
    id: stage
    width: 1280
    height: 800

    TestCase {
        id: testCase
        name: "VideoBackground"
        width: 1280
        height: 800
        when: windowShown

        property string initialKey: ""

        Component {
            id: backgroundComponent
            VideoBackground {
                width: 1280
                height: 800
            }
        }

        SignalSpy {
            id: readySpy
            signalName: "readyChanged"
        }

        function initTestCase() {
            testCase.initialKey = Registry.selectedWallpaper.value
        }

        function cleanup() {
            Registry.selectedWallpaper.value = testCase.initialKey
            readySpy.clear()
            readySpy.target = null
        }

        function makeBackground(variant, veil) {
            const background = createTemporaryObject(backgroundComponent, stage,
                                                     { variant: variant, veil: veil === true })
            verify(background !== null)
            tryCompare(background, "ready", true)
            return background
        }

        function test_firstRunPlaysTheWaterfall() {
            // Nothing stored the selection yet, so the run starts with the default.
            compare(testCase.initialKey, "abstract")
            const background = makeBackground("frame")
            compare(background.player.assetPath, "assets/videos/abstract_animation.mp4")
            const still = findChild(background, "videoBackgroundStill")
            compare(still.visible, background.player.hasStill)
            if (background.player.hasStill)
                compare(still.status, Image.Ready)
        }

        function test_coversTheWindow() {
            const background = makeBackground("frame")
            const box = findChild(background, "videoBackgroundBox")
            verify(box.visible)
            // 16:9 (the video, or its still) into 1280x800: the height decides, the sides
            // overflow evenly and are clipped.
            fuzzyCompare(box.height, 800, 0.001)
            fuzzyCompare(box.width, 800 * 16 / 9, 0.001)
            fuzzyCompare(box.x, (1280 - 800 * 16 / 9) / 2, 0.001)
            fuzzyCompare(box.y, 0, 0.001)
            verify(background.clip)

            background.width = 2400
            fuzzyCompare(box.width, 2400, 0.001)
            fuzzyCompare(box.height, 2400 * 9 / 16, 0.001)
            fuzzyCompare(box.y, (800 - 2400 * 9 / 16) / 2, 0.001)
        }

        function test_frameFollowsTheSelection() {
            const background = makeBackground("frame")
            readySpy.target = background
            Registry.selectedWallpaper.value = "snowfall"
            // The area emptied, then showed the new wallpaper.
            tryCompare(readySpy, "count", 2)
            verify(background.ready)
            compare(background.player.assetPath, "assets/videos/snowfall.mp4")

            Registry.selectedWallpaper.value = "aurora"
            tryCompare(readySpy, "count", 4)
            compare(background.player.assetPath, "assets/videos/wallpaper_default.mp4")
        }

        function test_signInWaitsForItsEnvironment() {
            const background = makeBackground("signIn")
            const first = background.player
            Registry.selectedWallpaper.value = "snowfall"
            wait(0)
            compare(background.player, first)
            compare(background.player.assetPath, "assets/videos/abstract_animation.mp4")

            background.environmentChanged()
            tryCompare(background, "ready", true)
            compare(background.player.assetPath, "assets/videos/snowfall.mp4")
        }

        function test_veil_data() {
            return [
                { tag: "frame", variant: "frame", opacity: 0.34 },
                { tag: "onboarding", variant: "onboarding", opacity: 0.34 },
                { tag: "sign-in", variant: "signIn", opacity: 0.24 },
            ]
        }

        function test_veil(data) {
            const background = makeBackground(data.variant, true)
            fuzzyCompare(background.veilOpacity, data.opacity, 1e-9)
            const veil = findChild(background, "videoBackgroundVeil")
            verify(veil.visible)
            fuzzyCompare(veil.opacity, data.opacity, 1e-6)
            compare(veil.color, Qt.rgba(0, 0, 0, 1))

            background.veil = false
            verify(!veil.visible)
        }

        function test_screens_data() {
            return Wallpapers.all.map(wallpaper => ({ tag: wallpaper.key, key: wallpaper.key }))
        }

        function test_screens(data) {
            if (!TestScreens.enabled())
                skip("screens are taken on the xcb run")
            Registry.selectedWallpaper.value = data.key
            const background = makeBackground("frame", true)
            compare(background.player.assetPath, Wallpapers.forKey(data.key).videoAsset)
            waitForRendering(background)
            const image = grabImage(background)
            compare(image.width, 1280)
            compare(image.height, 800)
            // The veiled wallpaper stays dark enough for white text, and is not plain black.
            let sum = 0
            let samples = 0
            for (let y = 20; y < 800; y += 97) {
                for (let x = 20; x < 1280; x += 89) {
                    const pixel = image.pixel(x, y)
                    sum += 0.299 * pixel.r + 0.587 * pixel.g + 0.114 * pixel.b
                    samples += 1
                }
            }
            const mean = sum / samples
            verify(mean > 0.02 && mean < 0.4, "mean luminance " + mean)
            image.save(TestScreens.path("wallpaper-" + data.key))
        }
    }
}
