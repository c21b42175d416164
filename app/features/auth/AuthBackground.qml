import QtQuick
import Pelto

// The sign-in page's background layer, which the form card blurs: the sign-in wallpaper under its
// dark veil while video backgrounds are on, else a plain dark fill.
Item {
    id: background
    objectName: "authBackground"

    required property bool videoBackground
    // The veil's opacity over the wallpaper, 0..1.
    required property real veilOpacity
    // Read by the glass over it (BackdropBlurs.moving). The loaded item is a VideoBackground.
    // qmllint disable type
    readonly property bool moving: wallpaper.item !== null && wallpaper.item.moving === true
    // qmllint enable type

    // The wallpaper only exists while it is wanted, so no player runs behind the plain fill.
    Loader {
        id: wallpaper
        objectName: "authWallpaper"
        anchors.fill: parent
        active: background.videoBackground
        visible: active
        sourceComponent: VideoBackground {
            variant: "signIn"
        }
    }
    Rectangle {
        objectName: "authVeil"
        anchors.fill: parent
        visible: background.videoBackground
        color: OstrelTheme.black
        opacity: background.veilOpacity
    }
    Rectangle {
        objectName: "authPlainFill"
        anchors.fill: parent
        visible: !background.videoBackground
        color: OstrelTheme.authBackdrop
    }
}
