import QtQuick
import Pelto

// The nudge panel: the avatar's face, the App's message and, when asked for, answer buttons.
// The answer the message invites is the accented button, on the right; the other is plain.
PanelSurface {
    id: panel
    objectName: "overlayPanel"

    property string message
    property string avatarState: "happy"
    property bool showButtons: false
    property string buttonMode

    // response is empty for a button that only closes the panel.
    signal answered(string response)

    // [plain, accented]
    readonly property var buttons: buttonMode === "warmup"
        ? [{ name: "notNowButton", label: "Not now", response: "" },
           { name: "startSessionButton", label: "Start a session", response: "start_session" }]
        : showButtons
            ? [{ name: "snoozeButton", label: "Snooze 5 min", response: "snooze" },
               { name: "refocusButton", label: "Refocus", response: "refocus" }]
            : []

    width: 400
    height: implicitHeight
    padding: 20

    Column {
        width: parent.width
        spacing: 16

        Row {
            width: parent.width
            spacing: 16

            AvatarFace {
                id: face
                mood: panel.avatarState
            }

            Column {
                width: parent.width - face.width - parent.spacing
                // Short messages sit level with the face; long ones start at its top.
                y: Math.max(0, (face.height - implicitHeight) / 2)
                spacing: 4

                Text {
                    text: "PELTO"
                    font: OstrelTheme.accentLabel.font
                    color: OstrelTheme.accentLabel.color
                }
                Text {
                    objectName: "message"
                    width: parent.width
                    text: panel.message
                    font: OstrelTheme.bodyLarge.font
                    color: OstrelTheme.bodyLarge.color
                    lineHeight: 1.15
                    // Words longer than the line (a pasted address, a long app name) break too.
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    // A panel taller than the screen helps no one.
                    maximumLineCount: 8
                    elide: Text.ElideRight
                }
            }
        }

        Row {
            visible: panel.buttons.length > 0
            anchors.right: parent.right
            spacing: 10

            OutlinedButton {
                objectName: panel.buttons.length > 0 ? panel.buttons[0].name : ""
                text: panel.buttons.length > 0 ? panel.buttons[0].label : ""
                Accessible.name: text
                topPadding: 11
                bottomPadding: 11
                leftPadding: 18
                rightPadding: 18
                focusPolicy: Qt.NoFocus
                onClicked: panel.answered(panel.buttons[0].response)
            }
            PrimaryButton {
                objectName: panel.buttons.length > 1 ? panel.buttons[1].name : ""
                text: panel.buttons.length > 1 ? panel.buttons[1].label : ""
                Accessible.name: text
                topPadding: 11
                bottomPadding: 11
                leftPadding: 18
                rightPadding: 18
                focusPolicy: Qt.NoFocus
                onClicked: panel.answered(panel.buttons[1].response)
            }
        }
    }
}
