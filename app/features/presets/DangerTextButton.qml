import QtQuick
import QtQuick.Controls.Basic
import Pelto

// The quiet button of a destructive action ("Delete"): danger-coloured text, a faint danger box
// when hovered or pressed.
Button {
    id: control

    leftPadding: 12
    rightPadding: 12
    topPadding: OstrelTheme.buttonPaddingVertical
    bottomPadding: OstrelTheme.buttonPaddingVertical
    hoverEnabled: true
    font.pixelSize: 14
    font.weight: Font.DemiBold

    contentItem: Text {
        text: control.text
        font: control.font
        color: OstrelColorsX.colors.danger
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 48
        implicitHeight: 44
        radius: OstrelTheme.buttonRadius
        color: OstrelColorsX.withOpacity(OstrelColorsX.colors.danger,
                                         control.down ? 0.16 : control.hovered ? 0.08 : 0)
    }
}
