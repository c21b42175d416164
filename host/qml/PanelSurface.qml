pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Pelto

// The frosted surface of the host's own windows (overlay panel, popover). A window on the
// desktop cannot blur the applications behind it, so the surface carries its own backdrop: the
// App's wallpaper gradient with two soft glows, frosted by the kit's glass card. It is opaque,
// so its text reads the same over a white document and over a dark terminal.
Item {
    id: root

    default property alias content: card.content
    property real padding: 20
    // The corner radius; the popover's window is cut to the same rounded shape.
    property real radius: 20

    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight

    // The window is the panel's own size: the glass card's shadows would fall inside it, as grey
    // corners around the rounding, so everything is cut to the rounded shape.
    layer.enabled: root.radius > 0 && GraphicsInfo.api !== GraphicsInfo.Software
    layer.effect: OpacityMask {
        maskSource: shape
    }

    Rectangle {
        id: shape
        width: root.width
        height: root.height
        radius: root.radius
        visible: false
    }

    // Under the glass: what the software renderer, which draws no blur, shows through the fill.
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: OstrelColorsX.colors.background
    }

    Item {
        id: backdrop
        anchors.fill: parent
        // Drawn only through the glass.
        visible: false

        OstrelGradientBackground {
            anchors.fill: parent
        }
        Rectangle {
            x: -parent.width * 0.15
            y: parent.height * 0.35
            width: parent.width * 0.6
            height: width
            radius: width / 2
            color: OstrelColorsX.colors.violet
            opacity: 0.55
        }
        Rectangle {
            x: parent.width * 0.7
            y: -parent.height * 0.4
            width: parent.width * 0.5
            height: width
            radius: width / 2
            color: OstrelColorsX.colors.orange
            opacity: 0.35
        }
    }

    GlassCard {
        id: card
        anchors.fill: parent
        padding: root.padding
        backdrop: backdrop
    }
}
