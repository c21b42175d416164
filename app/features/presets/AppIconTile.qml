import QtQuick
import Pelto

// An application's icon, cut to a rounded square (corner radius 0.23 × its side): the PNG the
// app index wrote, or, without one (no icon folder yet, no file, an id refused by the icon
// rule, a file that does not decode), the generic applications tile in `tileColor`.
Item {
    id: root

    // The icon's file URL; empty for the generic tile.
    property url source: ""
    property real side: 22
    property color tileColor: OstrelColorsX.colors.card

    readonly property bool hasIcon: picture.ready

    implicitWidth: side
    implicitHeight: side
    width: side
    height: side

    Rectangle {
        anchors.fill: parent
        visible: !root.hasIcon
        radius: 0.23 * root.side
        color: root.tileColor

        Icon {
            anchors.centerIn: parent
            name: "apps"
            size: 0.55 * root.side
            color: OstrelColorsX.colors.textMuted
        }
    }

    RoundedAppIcon {
        id: picture
        anchors.fill: parent
        visible: root.hasIcon
        source: root.source
        radius: 0.23 * root.side
    }
}
