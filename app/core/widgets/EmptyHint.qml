import QtQuick
import Pelto

// What a page or a card shows while it has nothing to show: an icon over a title and a line of
// help, centred. `compact` is the card's size (a 32 icon, muted texts) rather than the page's
// (a 48 icon, a large title). The texts are named after the hint: "reportEmpty" gives
// "reportEmptyTitle" and "reportEmptyText".
Column {
    id: root

    property string icon: ""
    property string title: ""
    property string text: ""
    property bool compact: false

    spacing: compact ? 6 : 10

    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.icon.length > 0
        name: root.icon
        size: root.compact ? 32 : 48
        color: OstrelColorsX.colors.textMuted
    }
    Text {
        objectName: root.objectName + "Title"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.title.length > 0
        text: root.title
        font: root.compact ? OstrelTheme.bodyMedium.font : OstrelTheme.titleLarge.font
        color: root.compact ? OstrelColorsX.colors.textMuted : OstrelColorsX.colors.textPrimary
    }
    Text {
        objectName: root.objectName + "Text"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.text.length > 0
        horizontalAlignment: Text.AlignHCenter
        text: root.text
        font: root.compact ? OstrelTheme.bodySmall.font : OstrelTheme.bodyMedium.font
        color: root.compact ? OstrelColorsX.colors.textMuted : OstrelColorsX.colors.textSecondary
    }
}
