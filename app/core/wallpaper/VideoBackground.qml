import QtQuick
import Pelto

// The looping, muted wallpaper video behind a screen; the bottom layer of the sign-in page
// (variant "signIn"), the onboarding flow ("onboarding") and the app frame ("frame"). It fills
// what it is given and covers it with the video, scaled uniformly and centred, cropping what
// overflows; until the video plays the area stays empty. With `veil` set it also lays the black
// veil its screen uses over the video. Each instance owns its own player.
Item {
    id: root
    objectName: "videoBackground"

    // "signIn", "onboarding" or "frame"; fixed at creation.
    property string variant: "frame"
    // Draws the screen's black veil over the video (at `veilOpacity`).
    property bool veil: false
    // The veil's strength for this screen: 0.85 (frame, onboarding) or 0.6 (sign-in) times the
    // dark overlay setting; 0.34 and 0.24 with the default 0.4.
    readonly property real veilOpacity: Wallpapers.veilOpacity(root.variant,
                                                               Registry.videoBgOverlayDark.value)
    readonly property bool ready: controller.ready
    // A video is drawn frame after frame now (not the still picture, not held still).
    readonly property bool moving: videoLoader.active && !controller.suspended
    readonly property WallpaperPlayer player: controller.player

    // The screen's surroundings changed: the sign-in page reloads when the selected wallpaper
    // differs from the one it plays, the onboarding flow always restarts it. The frame follows
    // the selection by itself and ignores this.
    function environmentChanged() {
        controller.environmentChanged()
    }

    clip: true

    VideoBackgroundController {
        id: controller
        variant: root.variant
        selection: Registry.selectedWallpaper
        playerFactory: Registry.wallpaperPlayerFactory
        videoSink: videoLoader.item
        // Nobody sees the window (closed to the tray, minimised, covered, the user away): the
        // video holds still, so that no frame is decoded or drawn.
        suspended: !presence.seen
    }

    WindowPresence {
        id: presence
        window: root.Window.window
        away: Registry.userAway.value
    }

    // The player loads once the screen has been drawn for the first time: setting up the media
    // framework takes the UI thread for most of a second, and the window would wait for it
    // before showing anything. A background made before it is placed in a window waits for one.
    readonly property var shownIn: root.Window.window
    onShownInChanged: controller.startAfterFrame(root.shownIn)
    Component.onCompleted: controller.startAfterFrame(root.shownIn)

    Item {
        id: box
        objectName: "videoBackgroundBox"
        readonly property real coverScale: Wallpapers.coverScale(controller.naturalWidth,
                                                                 controller.naturalHeight,
                                                                 root.width, root.height)
        visible: controller.ready && controller.player !== null
        width: box.coverScale > 0 ? controller.naturalWidth * box.coverScale : root.width
        height: box.coverScale > 0 ? controller.naturalHeight * box.coverScale : root.height
        x: (root.width - box.width) / 2
        y: (root.height - box.height) / 2

        Image {
            objectName: "videoBackgroundStill"
            anchors.fill: parent
            visible: controller.player !== null && controller.player.hasStill
            source: controller.player !== null ? controller.player.stillSource : ""
            fillMode: Image.Stretch
            smooth: true
        }

        // Only players that decode video get an output, so screens with the still player never
        // start the media framework. By URL, not by type: a type named here would be compiled,
        // and QtMultimedia imported, with this file.
        Loader {
            id: videoLoader
            anchors.fill: parent
            active: controller.player !== null && !controller.player.hasStill
            source: active ? "WallpaperVideoOutput.qml" : ""
        }
    }

    Rectangle {
        objectName: "videoBackgroundVeil"
        anchors.fill: parent
        visible: root.veil
        color: OstrelTheme.black
        opacity: root.veilOpacity
    }
}
