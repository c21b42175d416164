import QtQuick
import Pelto

// The user's round picture, drawn from `seed` (the display name) and `size` (the diameter).
// Until the picture is there, an accent circle with the seed's first character in upper case
// ("?" for an empty seed).
Item {
    id: root

    property string seed: ""
    property real size: 40
    // Where pictures come from; the App's own by default.
    property AvatarService service: Registry.avatarService

    readonly property bool hasPicture: loader.hasPicture

    implicitWidth: size
    implicitHeight: size

    AvatarLoader {
        id: loader
        service: root.service
        seed: root.seed
    }

    Rectangle {
        objectName: "avatarFallback"
        anchors.fill: parent
        visible: !loader.hasPicture
        radius: width / 2
        color: OstrelColorsX.colors.accent

        Text {
            objectName: "avatarInitial"
            anchors.centerIn: parent
            text: loader.initial
            color: OstrelTheme.white
            font.bold: true
            font.pixelSize: Math.max(1, root.size * 0.45)
            lineHeight: 1.0
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    AvatarPicture {
        objectName: "avatarPicture"
        anchors.fill: parent
        visible: loader.hasPicture
        svg: loader.svg
    }
}
