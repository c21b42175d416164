import QtQuick
import Qt5Compat.GraphicalEffects
import Pelto

// An application's icon, cut to a rounded square (corner radius 0.23 × its side): the PNG the
// app index wrote, or, without one (no icon folder yet, no file, an id refused by the icon
// rule), the generic applications tile in `tileColor`.
Item {
    id: root

    // The icon's file URL; empty for the generic tile.
    property url source: ""
    property real side: 22
    property color tileColor: OstrelColorsX.colors.card

    readonly property bool hasIcon: String(root.source).length > 0 && picture.status !== Image.Error
    // The software renderer draws no shader effects; there the picture shows uncut. The API
    // is unknown until the window's scene graph starts.
    readonly property bool rounding: GraphicsInfo.api !== GraphicsInfo.Software
                                     && GraphicsInfo.api !== GraphicsInfo.Unknown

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

    Image {
        id: picture
        anchors.fill: parent
        visible: root.hasIcon && !root.rounding
        source: root.source
        sourceSize.width: Math.ceil(2 * root.side)
        sourceSize.height: Math.ceil(2 * root.side)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        cache: true
    }

    Rectangle {
        id: cut
        anchors.fill: parent
        radius: 0.23 * root.side
        visible: false
    }

    OpacityMask {
        anchors.fill: parent
        visible: root.hasIcon && root.rounding
        source: root.hasIcon && root.rounding ? picture : null
        maskSource: cut
    }
}
