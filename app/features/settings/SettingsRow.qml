import QtQuick
import Pelto

// One row of a settings card: a small icon on a square tinted in its colour, the label, and at
// the end whatever the row holds (a switch, a value, a chevron) as its children. A row with
// `clickable` reacts to the pointer and to Enter or Space and says so through `clicked`.
Item {
    id: row

    property string icon: ""
    property color iconColor: OstrelColorsX.colors.accent
    property string label: ""
    property color labelColor: OstrelColorsX.colors.textPrimary
    // Text at the row's end, before any trailing children.
    property string value: ""
    property bool chevron: false
    property bool clickable: false
    default property alias trailing: trailingRow.data

    signal clicked()

    implicitHeight: 52
    activeFocusOnTab: clickable

    Accessible.role: clickable ? Accessible.Button : Accessible.StaticText
    Accessible.name: value.length > 0 ? label + ", " + value : label
    Accessible.onPressAction: {
        if (row.clickable)
            row.clicked()
    }
    Keys.onReturnPressed: {
        if (row.clickable)
            row.clicked()
    }
    Keys.onSpacePressed: {
        if (row.clickable)
            row.clicked()
    }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: -8
        anchors.rightMargin: -8
        radius: OstrelTheme.buttonRadius
        visible: row.clickable
        color: pointer.pressed ? OstrelTheme.whiteAt(0.07)
             : (pointer.containsMouse || row.activeFocus) ? OstrelTheme.whiteAt(0.04)
             : "transparent"
    }

    Rectangle {
        id: tile
        width: 30
        height: 30
        radius: OstrelTheme.radiusS
        anchors.verticalCenter: parent.verticalCenter
        color: OstrelColorsX.withOpacity(row.iconColor, 0.15)

        Icon {
            anchors.centerIn: parent
            name: row.icon
            size: 17
            color: row.iconColor
        }
    }

    Text {
        objectName: "rowLabel"
        anchors.left: tile.right
        anchors.leftMargin: OstrelTheme.spacingMl
        anchors.right: trailingArea.left
        anchors.rightMargin: OstrelTheme.spacingM
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        elide: Text.ElideRight
        font.pixelSize: OstrelTheme.fontBodyLarge
        color: row.labelColor
    }

    Row {
        id: trailingArea
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: OstrelTheme.spacingS

        Text {
            objectName: "rowValue"
            visible: row.value.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: row.value
            font.pixelSize: OstrelTheme.fontSmall
            font.weight: Font.DemiBold
            font.letterSpacing: 0.8
            color: OstrelColorsX.colors.textMuted
        }
        Row {
            id: trailingRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: OstrelTheme.spacingS
        }
        Icon {
            visible: row.chevron
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_right"
            size: 20
            color: OstrelColorsX.colors.textMuted
        }
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        enabled: row.clickable
        hoverEnabled: true
        cursorShape: row.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: row.clicked()
    }
}
