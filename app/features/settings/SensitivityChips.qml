import QtQuick
import Pelto

// The nudge sensitivity as three chips, "Gentle", "Balanced" and "Strict" for 0, 1 and 2; the
// chip of `value` is filled with the accent colour. Over a video wallpaper the strip sits on a
// translucent white, otherwise on the card colour.
Rectangle {
    id: strip

    property int value: 1
    property bool overVideo: true

    signal picked(int value)

    readonly property var labels: ["Gentle", "Balanced", "Strict"]

    implicitWidth: chips.implicitWidth + 8
    implicitHeight: 34
    radius: OstrelTheme.buttonRadius
    color: overVideo ? OstrelTheme.whiteAt(0.06) : OstrelTheme.cardColor
    border.width: 1
    border.color: overVideo ? OstrelTheme.whiteAt(0.10) : OstrelColorsX.colors.border

    Row {
        id: chips
        anchors.centerIn: parent
        spacing: OstrelTheme.spacingXxs

        // Qt 6.4's qmllint does not see `strip` from a delegate with required properties,
        // though the engine resolves it.
        // qmllint disable unqualified
        Repeater {
            model: 3

            Rectangle {
                id: chip
                required property int index
                readonly property bool active: chip.index === strip.value

                objectName: "sensitivityChip:" + chip.index
                width: Math.max(76, label.implicitWidth + 24)
                height: 26
                radius: 7
                color: chip.active ? OstrelColorsX.colors.accent
                                   : chipPointer.containsMouse ? OstrelTheme.whiteAt(0.06)
                                                               : "transparent"
                activeFocusOnTab: true
                Accessible.role: Accessible.RadioButton
                Accessible.name: label.text
                Accessible.checked: chip.active
                Accessible.onPressAction: strip.picked(chip.index)
                Keys.onReturnPressed: strip.picked(chip.index)
                Keys.onSpacePressed: strip.picked(chip.index)

                Text {
                    id: label
                    anchors.centerIn: parent
                    text: strip.labels[chip.index]
                    font.pixelSize: OstrelTheme.fontLabel
                    font.weight: chip.active ? Font.DemiBold : Font.Normal
                    color: chip.active ? OstrelTheme.white : OstrelColorsX.colors.textSecondary
                }

                MouseArea {
                    id: chipPointer
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: strip.picked(chip.index)
                }
            }
        }
        // qmllint enable unqualified
    }
}
