import QtQuick
import QtQuick.Layouts
import Pelto

// One promise of the plan: a symbol in the card's colour, a title and a one-line subtitle.
Rectangle {
    id: card

    property string icon
    property color accent
    property string title
    property string subtitle

    implicitHeight: column.implicitHeight + 28
    radius: 14
    color: Qt.rgba(1, 1, 1, 0.05)
    border.width: 1
    border.color: OstrelColorsX.colors.border
    Accessible.role: Accessible.StaticText
    Accessible.name: card.title + ", " + card.subtitle

    RowLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12

        Rectangle {
            implicitWidth: 36
            implicitHeight: 36
            radius: 10
            color: OstrelColorsX.withOpacity(card.accent, 0.16)

            Icon {
                anchors.centerIn: parent
                name: card.icon
                size: 20
                color: card.accent
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                Layout.fillWidth: true
                text: card.title
                font: OstrelTheme.titleMedium.font
                color: OstrelTheme.titleMedium.color
                elide: Text.ElideRight
            }

            Text {
                objectName: "featureSubtitle"
                Layout.fillWidth: true
                text: card.subtitle
                font.pixelSize: 12
                color: OstrelColorsX.colors.textSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
