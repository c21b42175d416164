import QtQuick
import Pelto

// The frosted card every screen is built from: a 20-radius rounded box in the glass fill with a
// faint white edge, its content inset by `padding` (children stack top to bottom). Without a
// width it is as wide as its content; give it a width (or anchors) to stretch it, and the content
// may then fill `parent.width`.
Item {
    id: root

    default property alias content: contentHolder.data
    property real padding: 0
    // The page's background layer, blurred behind the card where the renderer can.
    property Item backdrop: null

    readonly property real radius: 20
    readonly property real blurRadius: 28

    implicitWidth: contentHolder.implicitWidth + 2 * padding
    implicitHeight: contentHolder.implicitHeight + 2 * padding

    Rectangle {
        id: glass
        anchors.fill: parent
        radius: root.radius
        color: OstrelColorsX.colors.glassFill
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    Column {
        id: contentHolder
        x: root.padding
        y: root.padding
        width: Math.max(0, root.width - 2 * root.padding)
        height: Math.max(0, root.height - 2 * root.padding)
    }
}
