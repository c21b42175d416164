import QtQuick
import Pelto

// The timer card's body: the half-circle gauge with the text block inside its arc, the main
// button on its bottom edge. Idle it shows today's focus against the
// goal and "Start Session"; active, the session's title, its rolling elapsed time and
// "End Session".
Item {
    id: root

    property real gaugeWidth: 300
    property bool active: false
    property real progress: 0
    property color progressColor: OstrelColorsX.colors.orange
    property string timeText: ""
    property string goalLine: ""
    property string title: ""
    // The user is away: the time's digits change without rolling.
    required property bool away

    signal startRequested()
    signal endRequested()

    implicitHeight: gauge.height + 8

    GoalGauge {
        id: gauge
        objectName: root.active ? "sessionGauge" : "todayGauge"
        width: root.gaugeWidth
        height: root.gaugeWidth / 2 + 10
        anchors.horizontalCenter: parent.horizontalCenter
        progress: root.progress
        progressColor: root.progressColor
    }

    Column {
        width: parent.width
        y: 0.3 * root.gaugeWidth / 2
        spacing: OstrelTheme.spacingXxs

        Text {
            visible: !root.active
            anchors.horizontalCenter: parent.horizontalCenter
            text: "TODAY'S FOCUS"
            font: OstrelTheme.accentLabel.font
            color: OstrelTheme.accentLabel.color
        }
        Text {
            objectName: root.active ? "sessionTitle" : ""
            visible: root.active
            width: Math.min(parent.width, root.gaugeWidth - 80)
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            elide: Text.ElideRight
            maximumLineCount: 1
            font: OstrelTheme.titleMedium.font
            color: OstrelColorsX.colors.textSecondary
        }
        RollingTime {
            objectName: root.active ? "sessionTime" : "todayTime"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.timeText
            fontSize: 56
            away: root.away
        }
        Text {
            objectName: root.active ? "" : "goalLine"
            visible: !root.active
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.goalLine
            font: OstrelTheme.bodyMedium.font
            color: OstrelColorsX.colors.textSecondary
        }
    }

    PillButton {
        objectName: root.active ? "endSessionButton" : "startSessionButton"
        width: Math.max(120, root.gaugeWidth - 60)
        anchors.horizontalCenter: parent.horizontalCenter
        y: gauge.height - height
        text: root.active ? "End Session" : "Start Session"
        danger: root.active
        onClicked: root.active ? root.endRequested() : root.startRequested()
    }
}
