import QtQuick
import Pelto

// A chip of the set-up dialog: a length ("25 min"), "Custom", or a preset's name. Highlighted:
// the accent background and white bold text.
Rectangle {
    id: chip

    property string text: ""
    property string icon: ""
    property bool highlighted: false
    property real fontSize: 14
    readonly property bool iconShown: icon.length > 0
    readonly property bool textShown: text.length > 0

    signal tapped()
    signal held()

    // From what the chip shows, never from its own width: a chip sized by its row's width would
    // grow a few pixels a frame until the two agreed.
    implicitWidth: (iconShown ? glyph.implicitWidth : 0)
                   + (iconShown && textShown ? content.spacing : 0)
                   + (textShown ? label.implicitWidth : 0) + 24
    implicitHeight: 40
    radius: OstrelTheme.buttonRadius
    color: highlighted ? OstrelColorsX.colors.accent
                       : area.containsMouse ? OstrelTheme.whiteAt(0.10) : OstrelTheme.whiteAt(0.05)
    border.width: highlighted ? 0 : 1
    border.color: OstrelColorsX.colors.border
    Accessible.role: Accessible.Button
    Accessible.name: text

    Row {
        id: content
        anchors.centerIn: parent
        spacing: OstrelTheme.spacingXs

        Icon {
            id: glyph
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.iconShown
            name: chip.icon
            size: chip.fontSize + 4
            color: chip.highlighted ? OstrelTheme.white : OstrelColorsX.colors.textSecondary
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            // Cut with an ellipsis where the chip is narrower than its text.
            width: Math.max(0, Math.min(implicitWidth, chip.width - 16
                                        - (chip.iconShown ? glyph.width + content.spacing : 0)))
            visible: chip.textShown
            text: chip.text
            elide: Text.ElideRight
            font.pixelSize: chip.fontSize
            font.weight: chip.highlighted ? Font.Bold : Font.Medium
            color: chip.highlighted ? OstrelTheme.white : OstrelColorsX.colors.textPrimary
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.tapped()
        onPressAndHold: chip.held()
    }
}
