import QtQuick
import Pelto

// The thin bar across the top of the name and profile screens: filled from the left to
// step ÷ totalSteps.
Item {
    id: bar

    property int step: 1
    property int totalSteps: 3
    readonly property real fraction: bar.totalSteps > 0
                                     ? Math.max(0, Math.min(1, bar.step / bar.totalSteps)) : 0

    implicitHeight: 4

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: OstrelTheme.whiteAt(0.08)
    }

    Rectangle {
        objectName: "progressFill"
        width: parent.width * bar.fraction
        height: parent.height
        radius: height / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: OstrelColorsX.colors.accent }
            GradientStop { position: 1.0; color: OstrelColorsX.colors.violetLight }
        }
    }
}
