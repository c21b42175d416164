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
    radius: OstrelTheme.radiusMl
    color: OstrelTheme.whiteAt(0.05)
    border.width: 1
    border.color: OstrelColorsX.colors.border
    Accessible.role: Accessible.StaticText
    Accessible.name: card.title + ", " + card.subtitle

    RowLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: OstrelTheme.spacingMl
        anchors.rightMargin: OstrelTheme.spacingMl
        spacing: OstrelTheme.spacingM

        Rectangle {
            implicitWidth: 36
            implicitHeight: 36
            radius: OstrelTheme.buttonRadius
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
            spacing: OstrelTheme.spacingXxs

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
                font.pixelSize: OstrelTheme.fontSmall
                color: OstrelColorsX.colors.textSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
