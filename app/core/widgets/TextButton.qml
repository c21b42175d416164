import QtQuick
import QtQuick.Controls.Basic
import Pelto

// The quiet button: accent text, no box until hovered or pressed.
Button {
    id: control

    leftPadding: 12
    rightPadding: 12
    // As tall as the filled and outlined buttons, so they line up in a row.
    topPadding: OstrelTheme.buttonPaddingVertical
    bottomPadding: OstrelTheme.buttonPaddingVertical
    hoverEnabled: true
    font.pixelSize: 14
    font.weight: Font.DemiBold

    contentItem: Text {
        text: control.text
        font: control.font
        color: OstrelTheme.textButtonForeground
        opacity: control.enabled ? 1 : 0.4
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 48
        implicitHeight: 44
        radius: OstrelTheme.buttonRadius
        color: control.down ? OstrelColorsX.withOpacity(OstrelTheme.textButtonForeground, 0.16)
                            : control.hovered
                              ? OstrelColorsX.withOpacity(OstrelTheme.textButtonForeground, 0.08)
                              : "transparent"
    }
}
