import QtQuick
import Pelto

// A round icon button on a preset card: transparent with the icon at `iconOpacity`; under the
// pointer a white 18 % disc with a soft white glow and the icon at full strength.
Item {
    id: root

    property string icon: ""
    property real size: 16
    property real iconOpacity: 0.7

    signal tapped()

    readonly property real padding: size >= 16 ? 6 : 5
    readonly property bool hovering: area.containsMouse

    implicitWidth: size + 2 * padding
    implicitHeight: size + 2 * padding
    Accessible.role: Accessible.Button
    Accessible.name: icon

    // The glow: two fainter rings around the disc.
    // Qt 6.4's qmllint does not see outer ids from a delegate with required properties.
    // qmllint disable unqualified
    Repeater {
        model: [{ spread: 5, alpha: 0.06 }, { spread: 2.5, alpha: 0.12 }]
        delegate: Rectangle {
            required property var modelData
            readonly property real spread: modelData.spread
            x: -spread
            y: -spread
            width: root.width + 2 * spread
            height: width
            radius: width / 2
            color: OstrelTheme.whiteAt(modelData.alpha)
            opacity: root.hovering ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }
    }
    // qmllint enable unqualified

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: OstrelTheme.whiteAt(root.hovering ? 0.18 : 0)
        Behavior on color { ColorAnimation { duration: 180 } }
    }

    Icon {
        anchors.centerIn: parent
        name: root.icon
        size: root.size
        color: OstrelTheme.white
        opacity: root.hovering ? 1 : root.iconOpacity
        Behavior on opacity { NumberAnimation { duration: 180 } }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
