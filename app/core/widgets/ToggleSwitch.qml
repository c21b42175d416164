import QtQuick
import QtQuick.Controls.Basic
import Pelto

// An on/off switch in the theme's colours: a white thumb on a 70 % accent track when on, a
// slate thumb on the card-coloured track when off. The theme gives the track no outline; off,
// the track darkens the glass under it and the slate thumb marks the state. An optional `text`
// sits to its right.
Switch {
    id: control

    hoverEnabled: true
    spacing: OstrelTheme.spacingM
    font.pixelSize: OstrelTheme.fontBody
    // Without a text the content is empty; the switch is still as wide as its track, so a row
    // lays it out (and a click finds it) where it is drawn.
    implicitWidth: Math.max(implicitContentWidth, indicator.implicitWidth) + leftPadding
                   + rightPadding

    indicator: Rectangle {
        implicitWidth: 46
        implicitHeight: 26
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? OstrelTheme.switchTrackOn : OstrelTheme.switchTrackOff
        border.width: 0
        opacity: control.enabled ? 1 : 0.45

        Rectangle {
            objectName: "switchThumb"
            readonly property real diameter: control.checked ? 20 : 16
            width: diameter
            height: diameter
            radius: diameter / 2
            anchors.verticalCenter: parent.verticalCenter
            x: control.checked ? parent.width - diameter - 3 : 5
            color: control.checked ? OstrelTheme.switchThumbOn : OstrelTheme.switchThumbOff
        }
    }

    contentItem: Text {
        leftPadding: control.text.length > 0 ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: OstrelColorsX.colors.textPrimary
        opacity: control.enabled ? 1 : 0.45
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
