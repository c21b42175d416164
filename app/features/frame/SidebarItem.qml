import QtQuick
import QtQuick.Controls.Basic
import Pelto

// One destination of the sidebar: the violet icon tile, and its label beside it when expanded.
// On the collapsed rail the label floats beside the item in the window's overlay while the
// pointer is over it, so the rail's clipping does not cut it.
Item {
    id: root

    property string icon: ""
    property string label: ""
    property bool selected: false
    property bool collapsed: false
    readonly property bool hovered: hover.containsMouse

    signal tapped()

    implicitHeight: 44

    Accessible.role: Accessible.Button
    Accessible.name: root.label
    Accessible.onPressAction: root.tapped()

    Rectangle {
        id: tint
        anchors.fill: parent
        radius: OstrelTheme.buttonRadius
        color: root.selected ? OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.10)
             : root.hovered ? OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.05)
             : "transparent"
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }

    Item {
        id: tile
        width: 30
        height: 30
        x: root.collapsed ? (root.width - width) / 2 : 7
        anchors.verticalCenter: parent.verticalCenter
        scale: root.hovered ? 1.1 : 1.0
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

        // A soft violet glow under the selected tile.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            anchors.topMargin: -1
            anchors.bottomMargin: -5
            radius: 11
            color: OstrelColorsX.withOpacity(OstrelTheme.selectionLight, 0.30)
            visible: root.selected
        }

        Rectangle {
            anchors.fill: parent
            radius: OstrelTheme.radiusS
            opacity: root.selected ? 1.0 : 0.85
            gradient: Gradient {
                GradientStop { position: 0.0; color: OstrelTheme.selectionLight }
                GradientStop { position: 1.0; color: OstrelTheme.selectionDeep }
            }
        }

        Icon {
            anchors.centerIn: parent
            name: root.icon
            size: 18
            color: OstrelTheme.white
        }
    }

    Text {
        objectName: "sidebarItemLabel"
        visible: !root.collapsed
        anchors.left: tile.right
        anchors.leftMargin: OstrelTheme.spacingM
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        clip: true
        elide: Text.ElideNone
        wrapMode: Text.NoWrap
        font.pixelSize: OstrelTheme.fontBody
        font.weight: root.selected ? Font.DemiBold : Font.Normal
        color: root.selected ? OstrelColorsX.colors.textPrimary : OstrelColorsX.colors.textSecondary
    }

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }

    Popup {
        id: floatingLabel
        objectName: "sidebarFloatingLabel"
        visible: root.collapsed && root.hovered
        x: root.width + 8
        y: (root.height - height) / 2
        padding: 0
        closePolicy: Popup.NoAutoClose
        modal: false
        focus: false
        background: Rectangle {
            radius: OstrelTheme.radiusS
            color: OstrelColorsX.withOpacity(OstrelColorsX.colors.surface, 0.92)
            border.width: 0.5
            border.color: OstrelTheme.whiteAt(0.10)
            // A shadow one step darker beneath the box.
            Rectangle {
                z: -1
                anchors.fill: parent
                anchors.topMargin: 3
                anchors.bottomMargin: -3
                radius: parent.radius
                color: OstrelTheme.blackAt(0.35)
            }
        }
        contentItem: Text {
            leftPadding: OstrelTheme.spacingSm
            rightPadding: OstrelTheme.spacingSm
            topPadding: 6
            bottomPadding: 6
            text: root.label
            font.pixelSize: OstrelTheme.fontLabel
            color: OstrelColorsX.colors.textPrimary
        }
    }
}
