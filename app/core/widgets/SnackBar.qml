import QtQuick
import Pelto

// A short message floating at the bottom of its parent: `snackBar.show("Saved")` until
// `snackBar.hide()`; the screen decides how long it stays.
Rectangle {
    id: root

    property string text: ""
    readonly property bool shown: visible

    function show(message: string) {
        root.text = message
        root.visible = true
    }

    function hide() {
        root.visible = false
    }

    visible: false
    z: 100
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: OstrelTheme.spacingXxl
    width: Math.min(label.implicitWidth + 40, parent ? parent.width - 48 : 560, 560)
    height: label.implicitHeight + 28
    radius: OstrelTheme.snackBarRadius
    color: OstrelTheme.snackBarBackground
    border.width: 0.5
    border.color: OstrelColorsX.colors.border

    Text {
        id: label
        anchors.fill: parent
        anchors.leftMargin: OstrelTheme.spacingXl
        anchors.rightMargin: OstrelTheme.spacingXl
        text: root.text
        color: OstrelTheme.snackBarText
        font.pixelSize: OstrelTheme.fontBody
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }

}
