import QtQuick

// The nudge panel: an avatar face, the App's message and, when asked for, answer buttons.
Rectangle {
    id: panel
    objectName: "overlayPanel"

    property string message
    property string avatarState: "happy"
    property bool showButtons: false
    property string buttonMode

    // response is empty for a button that only closes the panel.
    signal answered(string response)

    readonly property var buttons: buttonMode === "warmup"
        ? [{ name: "startSessionButton", label: "Start a session", response: "start_session", accent: true },
           { name: "notNowButton", label: "Not now", response: "", accent: false }]
        : showButtons
            ? [{ name: "snoozeButton", label: "Snooze 5 min", response: "snooze", accent: false },
               { name: "refocusButton", label: "Refocus", response: "refocus", accent: true }]
            : []

    width: 380
    height: content.implicitHeight + 32
    radius: 16
    color: "#1A1A22"
    border.color: "#33FFFFFF"

    Column {
        id: content
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 14

        Row {
            spacing: 14
            width: parent.width

            Rectangle {
                id: avatar
                objectName: "avatar"
                width: 48
                height: 48
                radius: 24
                color: panel.avatarState === "alert" ? "#E5484D"
                     : panel.avatarState === "concerned" ? "#F5A524" : "#30A46C"

                // Eyes.
                Repeater {
                    model: 2
                    Rectangle {
                        width: 6
                        height: panel.avatarState === "alert" ? 4 : 7
                        radius: 3
                        color: "#101014"
                        x: index === 0 ? 14 : 28
                        y: 16
                    }
                }
                // Mouth: a smile (the lower half of a ring), a flat line or an open "o".
                Item {
                    objectName: "smile"
                    visible: panel.avatarState === "happy"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 27
                    width: 22
                    height: 11
                    clip: true
                    Rectangle {
                        y: -11
                        width: 22
                        height: 22
                        radius: 11
                        color: "transparent"
                        border.width: 3
                        border.color: "#101014"
                    }
                }
                Rectangle {
                    visible: panel.avatarState !== "happy"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 31
                    width: panel.avatarState === "alert" ? 10 : 20
                    height: panel.avatarState === "alert" ? 10 : 3
                    radius: panel.avatarState === "concerned" ? 1.5 : 5
                    color: "#101014"
                }
            }

            Text {
                objectName: "message"
                width: parent.width - avatar.width - parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: panel.message
                color: "#F2F2F5"
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }
        }

        Row {
            visible: panel.buttons.length > 0
            spacing: 10
            anchors.right: parent.right

            Repeater {
                model: panel.buttons
                Rectangle {
                    objectName: modelData.name
                    width: label.implicitWidth + 28
                    height: 34
                    radius: 10
                    // The action the message invites is the accented one.
                    color: area.pressed ? "#4A4A5A" : modelData.accent ? "#5B5BD6" : "#2E2E3A"

                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: modelData.label
                        color: "#FFFFFF"
                        font.pixelSize: 14
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        onClicked: panel.answered(modelData.response)
                    }
                }
            }
        }
    }
}
