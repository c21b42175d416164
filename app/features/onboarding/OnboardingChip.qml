import QtQuick
import QtQuick.Controls
import Pelto

// One answer of the focus profile: the emoji, the label and, for the popular amount, a small
// orange badge. Selected: accent edge and tint, a bolder white label.
AbstractButton {
    id: chip

    property string emoji
    property string label
    property bool selected: false
    property bool popular: false

    leftPadding: OstrelTheme.spacingMl
    rightPadding: OstrelTheme.spacingMl
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 36
    hoverEnabled: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: chip.label
    Accessible.checked: chip.selected

    background: Rectangle {
        radius: 18
        color: chip.selected ? OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.22)
                             : OstrelTheme.whiteAt(chip.hovered ? 0.07 : 0.04)
        border.width: chip.selected ? 1.5 : 1
        border.color: chip.selected ? OstrelColorsX.colors.accent
                      : chip.visualFocus ? OstrelColorsX.colors.accentLight
                      : OstrelColorsX.colors.border
    }

    // The label's width in both weights (never shown).
    Text {
        id: boldMeasure
        visible: false
        text: chip.label
        font.pixelSize: OstrelTheme.fontBody
        font.weight: Font.DemiBold
    }
    Text {
        id: normalMeasure
        visible: false
        text: chip.label
        font.pixelSize: OstrelTheme.fontBody
    }

    contentItem: Row {
        spacing: OstrelTheme.spacingS

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.emoji
            font.pixelSize: OstrelTheme.fontSubtitle
            color: OstrelColorsX.colors.textPrimary
        }

        // As wide as the bolder label in both states, so selecting a chip moves nothing.
        Item {
            objectName: "chipLabelBox"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: Math.ceil(Math.max(boldMeasure.implicitWidth,
                                              normalMeasure.implicitWidth))
            implicitHeight: boldMeasure.implicitHeight

            Text {
                objectName: "chipLabel"
                anchors.centerIn: parent
                text: chip.label
                font.pixelSize: OstrelTheme.fontBody
                font.weight: chip.selected ? Font.DemiBold : Font.Normal
                color: chip.selected ? OstrelTheme.white : OstrelColorsX.colors.textSecondary
            }
        }

        Label {
            objectName: "popularBadge"
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.popular
            text: "POPULAR"
            font.pixelSize: OstrelTheme.fontTiny
            font.weight: Font.Bold
            font.letterSpacing: 0.8
            color: OstrelTheme.white
            leftPadding: 5
            rightPadding: 5
            topPadding: OstrelTheme.spacingXxs
            bottomPadding: OstrelTheme.spacingXxs
            background: Rectangle {
                radius: OstrelTheme.radiusXs
                color: OstrelColorsX.colors.orange
            }
        }
    }
}
