import QtQuick
import Pelto

// A chip of the set-up dialog: a length ("25 min"), "Custom", or a preset's name. Highlighted:
// the accent background and white bold text.
Rectangle {
    id: chip

    property string text: ""
    property string icon: ""
    property bool highlighted: false
    property real fontSize: 14

    signal tapped()
    signal held()

    implicitWidth: content.implicitWidth + 24
    implicitHeight: 40
    radius: OstrelTheme.buttonRadius
    color: highlighted ? OstrelColorsX.colors.accent
                       : area.containsMouse ? OstrelTheme.whiteAt(0.10) : OstrelTheme.whiteAt(0.05)
    border.width: highlighted ? 0 : 1
    border.color: OstrelColorsX.colors.border
    Accessible.role: Accessible.Button
    Accessible.name: text

    Row {
        id: content
        anchors.centerIn: parent
        width: Math.min(implicitWidth, chip.width - 16)
        spacing: OstrelTheme.spacingXs

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.icon.length > 0
            name: chip.icon
            size: chip.fontSize + 4
            color: chip.highlighted ? OstrelTheme.white : OstrelColorsX.colors.textSecondary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, chip.width - 16)
            visible: chip.text.length > 0
            text: chip.text
            elide: Text.ElideRight
            font.pixelSize: chip.fontSize
            font.weight: chip.highlighted ? Font.Bold : Font.Medium
            color: chip.highlighted ? OstrelTheme.white : OstrelColorsX.colors.textPrimary
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.tapped()
        onPressAndHold: chip.held()
    }
}
