import QtQuick
import Pelto

// A small reassurance label: a green symbol and grey text.
Rectangle {
    id: pill

    property string icon
    property string label

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    color: OstrelTheme.whiteAt(0.05)
    border.width: 1
    border.color: OstrelColorsX.colors.border
    Accessible.role: Accessible.StaticText
    Accessible.name: pill.label

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: pill.icon
            size: 14
            color: OstrelColorsX.colors.success
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            font.pixelSize: OstrelTheme.fontSmall
            color: OstrelColorsX.colors.textSecondary
        }
    }
}
