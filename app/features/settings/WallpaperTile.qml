import QtQuick
import Qt5Compat.GraphicalEffects
import Pelto

// One wallpaper of the settings picker: its preview still (88 × 52, rounded) over its name. The
// selected tile has a 2-pixel accent outline, an accent tint and an accent name; the others a
// 1-pixel border. A click (or Enter / Space) chooses it.
Rectangle {
    id: tile

    property string key: ""
    property string name: ""
    property url preview
    property bool selected: false

    signal chosen()

    implicitWidth: 88 + 2 * 8
    implicitHeight: column.implicitHeight + 2 * 8
    radius: OstrelTheme.radiusMl
    color: selected ? OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.12)
                    : pointer.containsMouse ? OstrelTheme.whiteAt(0.05) : "transparent"
    border.width: selected ? 2 : 1
    border.color: selected ? OstrelColorsX.colors.accent : OstrelColorsX.colors.border
    activeFocusOnTab: true

    Behavior on color { ColorAnimation { duration: 150 } }
    Behavior on border.color { ColorAnimation { duration: 150 } }

    Accessible.role: Accessible.RadioButton
    Accessible.name: tile.name
    Accessible.checked: tile.selected
    Accessible.onPressAction: tile.chosen()
    Keys.onReturnPressed: tile.chosen()
    Keys.onSpacePressed: tile.chosen()

    Column {
        id: column
        anchors.centerIn: parent
        spacing: OstrelTheme.spacingS

        Item {
            width: 88
            height: 52

            Image {
                id: still
                anchors.fill: parent
                source: tile.preview
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 176
                sourceSize.height: 104
                asynchronous: true
                visible: false
            }
            Rectangle {
                id: roundMask
                anchors.fill: parent
                radius: OstrelTheme.radiusS
                visible: false
            }
            // Shader effects draw nothing on the software renderer: there the still is shown
            // square-cornered instead of not at all.
            OpacityMask {
                anchors.fill: parent
                visible: GraphicsInfo.api !== GraphicsInfo.Software
                source: still
                maskSource: roundMask
            }
            Image {
                anchors.fill: parent
                visible: GraphicsInfo.api === GraphicsInfo.Software
                source: visible ? tile.preview : ""
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 176
                sourceSize.height: 104
            }
            Rectangle {
                anchors.fill: parent
                radius: OstrelTheme.radiusS
                color: "transparent"
                border.width: 0.5
                border.color: OstrelTheme.whiteAt(0.12)
            }
        }

        Text {
            objectName: "wallpaperName"
            width: 88
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: tile.name
            font.pixelSize: OstrelTheme.fontSmall
            font.weight: tile.selected ? Font.DemiBold : Font.Normal
            color: tile.selected ? OstrelColorsX.colors.accentLight
                                 : OstrelColorsX.colors.textSecondary
            Behavior on color { ColorAnimation { duration: 150 } }
        }
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.chosen()
    }
}
