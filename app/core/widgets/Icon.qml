import QtQuick
import Pelto

// A Material Icons symbol by its ligature name: `Icon { name: "timer" }`.
Text {
    id: root

    property string name: ""
    property real size: 24

    text: name
    color: OstrelColorsX.colors.textMuted
    font.family: "Material Icons"
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
}
