import QtQuick
import QtQuick.Controls.Basic
import Pelto

// The home page's pill: the accent gradient with white bold text ("Start Session"), or with
// `danger` a danger-coloured outline ("End Session").
Button {
    id: control

    property bool danger: false


    hoverEnabled: true
    implicitHeight: 48
    font.pixelSize: OstrelTheme.fontBodyLarge
    font.weight: Font.Bold

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.danger ? OstrelColorsX.colors.danger : OstrelTheme.white
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Item {
        implicitWidth: 160
        implicitHeight: 48

        Rectangle {
            anchors.fill: parent
            visible: !control.danger
            radius: height / 2
            opacity: control.down ? 0.85 : control.hovered ? 0.95 : 1.0
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: OstrelColorsX.colors.accentLight }
                GradientStop { position: 1.0; color: OstrelColorsX.colors.accent }
            }
        }

        Rectangle {
            anchors.fill: parent
            visible: control.danger
            radius: height / 2
            border.width: 1.5
            border.color: OstrelColorsX.colors.danger
            color: OstrelColorsX.withOpacity(OstrelColorsX.colors.danger,
                                             control.down ? 0.18 : control.hovered ? 0.10 : 0.0)
        }
    }
}
