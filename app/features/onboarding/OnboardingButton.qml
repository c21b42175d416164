import QtQuick
import QtQuick.Controls
import Pelto

// The wide call-to-action of the onboarding screens: an accent gradient when it can be pressed;
// disabled it is flat and dim, with grey text, and ignores presses.
Button {
    id: button

    implicitHeight: 50
    hoverEnabled: true
    Accessible.name: button.text

    contentItem: Text {
        text: button.text
        font.pixelSize: OstrelTheme.fontSubtitle
        font.weight: Font.DemiBold
        color: button.enabled ? OstrelTheme.white : OstrelColorsX.colors.textMuted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: OstrelTheme.radiusMl
        color: OstrelTheme.whiteAt(0.06)
        border.width: button.enabled ? 0 : 1
        border.color: OstrelColorsX.colors.border

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: button.enabled
            opacity: button.down ? 0.85 : 1.0
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: OstrelColorsX.colors.accent }
                GradientStop { position: 1.0; color: OstrelColorsX.colors.violetLight }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: OstrelTheme.white
            opacity: button.enabled && (button.hovered || button.visualFocus) ? 0.08 : 0
        }
    }
}
