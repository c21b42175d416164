import QtQuick
import Pelto

// The App's logo in a circle; the sparkle symbol stands in when the picture cannot be loaded.
Item {
    id: logo

    property url source
    property real size: 88
    readonly property bool showsFallback: image.status !== Image.Ready

    implicitWidth: logo.size
    implicitHeight: logo.size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.18)
        border.width: 1
        border.color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accentLight, 0.4)
    }

    Image {
        id: image
        anchors.centerIn: parent
        width: logo.size * 0.72
        height: width
        source: logo.source
        sourceSize.width: width * 2
        sourceSize.height: height * 2
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: !logo.showsFallback
    }

    Icon {
        objectName: "logoFallback"
        anchors.centerIn: parent
        name: "auto_awesome"
        size: logo.size * 0.5
        color: OstrelColorsX.colors.accentLight
        visible: logo.showsFallback
    }
}
