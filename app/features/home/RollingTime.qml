import QtQuick
import Pelto

// A time text ("12:30") in large figures whose digits roll: each position keeps its own
// element, and only a position whose digit changed rolls its old digit up and out while the
// new one rolls up into place.
//
// Qt 6.4's qmllint does not see `root` from a delegate with required properties, though the
// engine resolves it.
// qmllint disable unqualified
// The tooling of Qt 6.4 does not know the C++ list model's base type either.
// qmllint disable import type
Row {
    id: root

    property string text: ""
    property real fontSize: 56
    property color color: OstrelColorsX.colors.textPrimary
    // How many positions are rolling right now; 0 once every digit stands in place.
    property int activeRolls: 0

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

            onRollsChanged: {
                roll.stop()
                position.t = 0
                roll.start()
            }

            NumberAnimation {
                id: roll
                target: position
                property: "t"
                from: 0
                to: 1
                duration: 300
                easing.type: Easing.OutCubic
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
