import QtQuick
import Pelto

// A rounded progress bar that fills from 0 to `value` (0..1) on an ease-out-cubic curve, or at
// once where the figures should not move (`animated: false`).
Item {
    id: root

    property real value: 0
    property color color: OstrelColorsX.colors.accent
    property color trackColor: OstrelTheme.whiteAt(0.08)
    property int duration: 600
    property bool animated: true

    readonly property real clampedValue: Math.max(0, Math.min(1, root.value))

    implicitHeight: 6

    ReportCountUp {
        id: fill
        value: root.animated ? root.clampedValue : 0
        duration: root.duration
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.trackColor
    }
    Rectangle {
        objectName: "barFill"
        width: parent.width * (root.animated ? fill.shown : root.clampedValue)
        height: parent.height
        radius: height / 2
        color: root.color
    }
}
