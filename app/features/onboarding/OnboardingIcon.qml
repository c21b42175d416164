import QtQuick

// A symbol from the Material Icons font, named by its ligature ("fingerprint", "lock").
Text {
    id: icon

    property string name
    property real size: 20

    text: icon.name
    font.family: "Material Icons"
    font.pixelSize: icon.size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
