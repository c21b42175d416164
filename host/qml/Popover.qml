import QtQuick

// The menu-bar popover: the App's latest focus values and the actions it offers.
Rectangle {
    id: popover
    objectName: "popover"

    property int score: 0
    property string focusState: "unknown"
    property int deepWork: 0
    property int shallow: 0
    property int switches: 0
    property bool isTracking: false
    property bool sessionActive: false
    property int remaining: 0
    property real progress: 0

    signal action(string name)

    function clock(seconds) {
        const s = Math.max(0, seconds)
        const m = Math.floor(s / 60)
        const rest = s % 60
        return m + ":" + (rest < 10 ? "0" : "") + rest
    }

    width: 300
    height: column.implicitHeight + 32
    color: "#15151C"
    radius: 12
    border.color: "#33FFFFFF"

    component ActionButton: Rectangle {
        property string label
        property string actionName
        width: column.width
        height: 34
        radius: 8
        color: area.pressed ? "#3A3A48" : "#24242E"
        Text {
            anchors.verticalCenter: parent.verticalCenter
            x: 12
            text: parent.label
            color: "#F2F2F5"
            font.pixelSize: 14
        }
        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: popover.action(parent.actionName)
        }
    }

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 8

        Row {
            spacing: 12
            Text {
                objectName: "scoreText"
                text: popover.score
                color: "#FFFFFF"
                font.pixelSize: 34
                font.bold: true
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "focusStateText"
                    text: popover.focusState
                    color: "#C8C8D0"
                    font.pixelSize: 14
                }
                Text {
                    objectName: "trackingText"
                    text: popover.isTracking ? "Tracking" : "Not tracking"
                    color: popover.isTracking ? "#30A46C" : "#8A8A96"
                    font.pixelSize: 12
                }
            }
        }
        Text {
            objectName: "deepWorkText"
            text: "Deep work: " + popover.deepWork + " min"
            color: "#C8C8D0"
            font.pixelSize: 13
        }
        Text {
            objectName: "switchesText"
            text: "Switches: " + popover.switches
            color: "#C8C8D0"
            font.pixelSize: 13
        }
        Column {
            visible: popover.sessionActive
            width: parent.width
            spacing: 4
            Text {
                objectName: "sessionText"
                text: "Session: " + popover.clock(popover.remaining) + " left"
                color: "#FFFFFF"
                font.pixelSize: 13
            }
            Rectangle {
                width: parent.width
                height: 4
                radius: 2
                color: "#2E2E3A"
                Rectangle {
                    objectName: "sessionProgress"
                    width: parent.width * Math.max(0, Math.min(1, popover.progress))
                    height: parent.height
                    radius: 2
                    color: "#5B5BD6"
                }
            }
        }
        ActionButton {
            objectName: popover.sessionActive ? "endSessionButton" : "startSessionButton"
            label: popover.sessionActive ? "End session" : "Start session"
            actionName: popover.sessionActive ? "endSession" : "startSession"
        }
        ActionButton {
            objectName: "toggleTrackingButton"
            label: popover.isTracking ? "Pause tracking" : "Resume tracking"
            actionName: "toggleTracking"
        }
        ActionButton {
            objectName: "openDashboardButton"
            label: "Open dashboard"
            actionName: "openDashboard"
        }
        ActionButton {
            objectName: "quitButton"
            label: "Quit Pelto"
            actionName: "quit"
        }
    }
}
