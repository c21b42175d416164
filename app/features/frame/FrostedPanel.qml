import QtQuick
import Pelto

// A rounded, clipped pane that blurs what lies behind it in `backdrop` (never an ancestor) under
// a translucent fill and a faint white hairline. The sidebar's frame; on the software renderer,
// which draws no shader effects, it is the fill alone. Children go into its clipped content.
Item {
    id: root

    default property alias content: contentHolder.data
    property Item backdrop: null
    property real radius: 12
    // FastBlur's radius for the pane's blur strength.
    property real blurRadius: 48
    property color fill: OstrelColorsX.withOpacity(OstrelColorsX.colors.surface, 0.55)

    // The glass as one picture over a still backdrop, as a glass card keeps it: a frame that
    // changes the content blends it once. Hidden, the pane lets the picture go.
    Item {
        anchors.fill: parent
        layer.enabled: root.visible && !BackdropBlurs.moving(root.backdrop)

        FrostedBackdrop {
            anchors.fill: parent
            backdrop: root.backdrop
            radius: root.radius
            blurRadius: root.blurRadius
        }

        Rectangle {
            anchors.fill: parent
            radius: root.radius
            color: root.fill
            border.width: 0.5
            border.color: OstrelTheme.whiteAt(0.12)
        }
    }

    Item {
        id: contentHolder
        anchors.fill: parent
        clip: true
    }
}
