import QtQuick
import Pelto

// A picture of a switch (it takes no presses): green with the knob right when on, grey with the
// knob left when off; the change slides over 200 ms.
Rectangle {
    id: toggle

    property bool on: false

    implicitWidth: 36
    implicitHeight: 20
    radius: height / 2
    color: toggle.on ? OstrelColorsX.colors.success : OstrelColorsX.colors.textMuted
    Accessible.ignored: true

    Behavior on color { ColorAnimation { duration: 200 } }

    Rectangle {
        objectName: "toggleKnob"
        width: toggle.height - 4
        height: width
        radius: width / 2
        y: 2
        x: toggle.on ? toggle.width - width - 2 : 2
        color: OstrelTheme.white

        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }
}
