import QtQuick
import QtQuick.Controls.Basic
import Pelto

// The confirming button of a destructive dialog: white text on the danger colour.
Button {
    id: control

    leftPadding: OstrelTheme.buttonPaddingHorizontal
    rightPadding: OstrelTheme.buttonPaddingHorizontal
    topPadding: OstrelTheme.buttonPaddingVertical
    bottomPadding: OstrelTheme.buttonPaddingVertical
    hoverEnabled: true
    font.pixelSize: 14
    font.weight: Font.DemiBold

    contentItem: Text {
        text: control.text
        font: control.font
        color: "white"
        opacity: control.enabled ? 1 : 0.5
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 44
        radius: OstrelTheme.buttonRadius
        color: control.down ? Qt.darker(OstrelColorsX.colors.danger, 1.15)
             : control.hovered ? Qt.lighter(OstrelColorsX.colors.danger, 1.08)
             : OstrelColorsX.colors.danger
    }
}
