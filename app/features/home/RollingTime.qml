import QtQuick
import Pelto

// A time text ("12:30") in large figures whose digits roll: each position keeps its own
// element, and only a position whose digit changed rolls its old digit up and out while the
// new one rolls up into place.
//
// Each frame of a roll redraws the window; on a software rasteriser that is the CPU's work, so
// there the roll is drawn at 20 frames a second, which the eye still reads as motion, instead of
// the render loop's full rate. While nobody sees the window the digits change without rolling.
//
// Qt 6.4's qmllint does not see `root` from a delegate with required properties, though the
// engine resolves it.
// qmllint disable unqualified
// The tooling of Qt 6.4 does not know the C++ list model's base type either.
// qmllint disable import type
Row {
    id: root

    property string text: ""
    // The user is away from the computer: as good as unseen.
    required property bool away
    property real fontSize: 56
    property color color: OstrelColorsX.colors.textPrimary
    // How many positions are rolling right now; 0 once every digit stands in place.
    property int activeRolls: 0
    // Milliseconds between the frames of a roll; 0 for every frame the render loop draws.
    property int frameInterval: Renderer.software ? 50 : 0
    readonly property int rollDuration: 300

    WindowPresence {
        id: presence
        window: root.Window.window
        away: root.away
    }

    RollingTimeModel {
        id: positions
        text: root.text
    }

    Repeater {
        model: positions
        delegate: Item {
            id: position

            required property string character
            required property bool isDigit
            required property int digit
            required property int previousDigit
            required property int rolls

            // 0 when a roll starts, 1 when the new digit stands in place.
            property real t: 1

            width: isDigit ? 0.65 * root.fontSize : colon.implicitWidth
            height: 1.1 * root.fontSize
            clip: true

            // When the stepped roll began (Date.now()).
            property real rollStarted: 0

            function finishRoll() {
                roll.stop()
                steps.stop()
                position.t = 1
            }

            onRollsChanged: {
                position.finishRoll()
                if (!presence.seen)
                    return
                position.t = 0
                if (root.frameInterval > 0) {
                    position.rollStarted = Date.now()
                    steps.start()
                } else {
                    roll.start()
                }
            }

            Connections {
                target: presence
                function onSeenChanged() {
                    if (!presence.seen)
                        position.finishRoll()
                }
            }

            NumberAnimation {
                id: roll
                target: position
                property: "t"
                from: 0
                to: 1
                duration: root.rollDuration
                easing.type: Easing.OutCubic
                onRunningChanged: root.activeRolls += running ? 1 : -1
            }

            // The same out-cubic roll in steps of frameInterval.
            Timer {
                id: steps
                interval: Math.max(1, root.frameInterval)
                repeat: true
                onTriggered: {
                    const x = Math.min(1, (Date.now() - position.rollStarted) / root.rollDuration)
                    position.t = 1 - Math.pow(1 - x, 3)
                    if (x >= 1)
                        stop()
                }
                onRunningChanged: root.activeRolls += running ? 1 : -1
            }

            Text {
                id: colon
                visible: !position.isDigit
                anchors.centerIn: parent
                text: position.character
                font.pixelSize: root.fontSize
                font.weight: Font.Bold
                color: root.color
            }

            Text {
                visible: position.isDigit && position.t < 1
                width: parent.width
                height: parent.height
                y: -parent.height * position.t
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: String(position.previousDigit)
                font.pixelSize: root.fontSize
                font.weight: Font.Bold
                color: root.color
            }

            Text {
                visible: position.isDigit
                width: parent.width
                height: parent.height
                y: parent.height * (1 - position.t)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: String(position.digit)
                font.pixelSize: root.fontSize
                font.weight: Font.Bold
                color: root.color
            }
        }
    }
}
