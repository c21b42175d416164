import QtQuick
import Pelto

// A page with one colour of each kind the check refuses, and the uses it allows.
Rectangle {
    color: "#E87A3E"
    border.color: '#2fff'
    Rectangle { color: Qt.rgba(1, 1, 1, 0.08) }
    Text { color: "white" }
    // color: "#123456" in a comment is no colour.
    Rectangle { color: "transparent" }
    Rectangle { color: Qt.rgba(parent.color.r, parent.color.g, parent.color.b, 0.4) }
    Rectangle { color: OstrelTheme.whiteAt(0.08) }
    Text { text: "#1" }
}
