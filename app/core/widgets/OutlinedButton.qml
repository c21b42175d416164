import QtQuick
import QtQuick.Controls.Basic
import Pelto

// The secondary button: light text in a hairline-bordered, see-through box.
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
        color: OstrelTheme.outlinedButtonForeground
        opacity: control.enabled ? 1 : 0.4
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 44
        radius: OstrelTheme.buttonRadius
        color: control.down ? Qt.rgba(1, 1, 1, 0.10)
                            : control.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
        border.width: 1
        border.color: OstrelTheme.outlinedButtonBorder
    }
}
