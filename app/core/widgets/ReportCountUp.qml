import QtQuick

// A number that counts up from 0 to `value` on an ease-out-cubic curve whenever the value
// changes, and once when it first appears; `shown` is the number to draw now.
Item {
    id: root

    property real value: 0
    property int duration: 800
    property real shown: 0
    readonly property bool settled: !animation.running && shown === value

    visible: false

    function restart() {
        animation.stop()
        animation.from = 0
        animation.to = root.value
        animation.start()
    }

    onValueChanged: restart()
    Component.onCompleted: restart()

    NumberAnimation {
        id: animation
        target: root
        property: "shown"
        duration: root.duration
        easing.type: Easing.OutCubic
    }
}
