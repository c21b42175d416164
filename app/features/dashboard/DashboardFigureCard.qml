import QtQuick
import QtQuick.Layouts
import Pelto

// One of the dashboard's four small cards: a title, its figure and a caption under it, in an
// equal share of the figures' grid.
GlassCard {
    id: card

    required property string title
    required property string value
    required property string caption
    property color valueColor: OstrelColorsX.colors.textPrimary

    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.preferredWidth: 1
    padding: OstrelTheme.spacingM

    Column {
        width: parent.width
        spacing: OstrelTheme.spacingXxs
        Text {
            width: parent.width
            text: card.title
            elide: Text.ElideRight
            font.pixelSize: OstrelTheme.fontCaptionSmall
            font.bold: true
            font.letterSpacing: 1
            color: OstrelColorsX.colors.textMuted
        }
        Text {
            objectName: "dashboardCardValue"
            width: parent.width
            text: card.value
            elide: Text.ElideRight
            font.pixelSize: OstrelTheme.fontTitleLarge
            font.bold: true
            color: card.valueColor
        }
        Text {
            objectName: "dashboardCardCaption"
            width: parent.width
            text: card.caption
            elide: Text.ElideRight
            font: OstrelTheme.bodySmall.font
            color: OstrelColorsX.colors.textSecondary
        }
    }
}
