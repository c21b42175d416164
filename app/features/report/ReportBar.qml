import QtQuick
import Pelto

// A rounded progress bar that fills from 0 to `value` (0..1) on an ease-out-cubic curve.
Item {
    id: root

    property real value: 0
    property color color: OstrelColorsX.colors.accent
    property color trackColor: OstrelTheme.whiteAt(0.08)
    property int duration: 600

    implicitHeight: 6

    ReportCountUp {
        id: fill
        value: Math.max(0, Math.min(1, root.value))
        duration: root.duration
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.trackColor
    }
    Rectangle {
        objectName: "barFill"
        width: parent.width * fill.shown
        height: parent.height
        radius: height / 2
        color: root.color
    }
}
