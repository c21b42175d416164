import QtQuick
import Pelto

// A hairline between rows: 0.5 wide in the theme's divider colour. On a 1x screen that is one
// pixel at half strength.
Item {
    id: root

    implicitWidth: 100
    implicitHeight: 1

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: OstrelTheme.dividerColor
        opacity: Math.min(1, OstrelTheme.dividerThickness * Math.max(1, Screen.devicePixelRatio))
    }
}
