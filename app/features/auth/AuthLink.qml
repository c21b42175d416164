import QtQuick
import Pelto

// A text link of the sign-in page, in the accent and lighter under the pointer. Reachable with Tab
// like the buttons, and pressed with Enter or Space as well as by a click.
Text {
    id: link

    signal activated()
    property bool interactive: true

    font.pixelSize: OstrelTheme.fontLabel
    font.weight: Font.Medium
    color: linkArea.containsMouse ? OstrelColorsX.colors.accentLight
                                  : OstrelColorsX.colors.accent
    activeFocusOnTab: interactive
    font.underline: activeFocus
    Keys.onReturnPressed: link.activated()
    Keys.onEnterPressed: link.activated()
    Keys.onSpacePressed: link.activated()
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: link.activated()

    MouseArea {
        id: linkArea
        anchors.fill: parent
        // A little larger than the text, so a short link is easy to hit.
        anchors.margins: -4
        hoverEnabled: true
        enabled: link.interactive
        cursorShape: Qt.PointingHandCursor
        onClicked: link.activated()
    }
}
