import QtQuick
import QtQuick.Controls.Basic
import Pelto

// The home page's pill: the accent gradient with white bold text ("Start Session"), or with
// `danger` a danger-coloured outline ("End Session").
Button {
    id: control

    property bool danger: false

    readonly property Gradient accentFill: Gradient {
        orientation: Gradient.Horizontal
        GradientStop {
            position: 0.0
            color: control.down ? Qt.darker(OstrelColorsX.colors.accentLight, 1.1)
                                : OstrelColorsX.colors.accentLight
        }
        GradientStop {
            position: 1.0
            color: control.down ? Qt.darker(OstrelColorsX.colors.accent, 1.1)
                                : OstrelColorsX.colors.accent
        }
    }

    hoverEnabled: true
    implicitHeight: 48
    font.pixelSize: 15
    font.weight: Font.Bold

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.danger ? OstrelColorsX.colors.danger : "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: height / 2
        border.width: control.danger ? 1.5 : 0
        border.color: OstrelColorsX.colors.danger
        color: control.danger
               ? OstrelColorsX.withOpacity(OstrelColorsX.colors.danger,
                                          control.down ? 0.18 : control.hovered ? 0.10 : 0.0)
               : "transparent"
        gradient: control.danger ? null : control.accentFill
    }
}
