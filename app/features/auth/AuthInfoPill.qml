import QtQuick
import Pelto

// One of the branding's rounded pills: an accent icon and what the product does.
Rectangle {
    id: pill

    required property string icon
    required property string label

    implicitWidth: pillRow.implicitWidth + 28
    implicitHeight: 38
    radius: height / 2
    color: OstrelColorsX.colors.glassFill
    border.width: 0.5
    border.color: OstrelTheme.whiteAt(0.12)
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    Row {
        id: pillRow
        anchors.centerIn: parent
        spacing: OstrelTheme.spacingS
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: pill.icon
            size: 18
            color: OstrelColorsX.colors.accentLight
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            font.pixelSize: OstrelTheme.fontLabel
            font.weight: Font.Medium
            color: OstrelColorsX.colors.textPrimary
        }
    }
}
