import QtQuick
import QtQuick.Shapes
import Pelto

// One preset on the home page's strip: its colour as a diagonal gradient, the name (two lines at
// most), the length, its focus applications' icons (or a faint generic tile without any) and
// the play, edit and delete buttons.
Item {
    id: card

    required property int index
    required property string label
    required property int durationMinutes
    required property list<string> focusApps
    required property color cardColor
    required property PresetsStripController controller

    signal playRequested()
    signal editRequested()
    signal deleteRequested()

    readonly property presetIconGrid grid: controller.iconGrid(focusApps.length)
    // The theme's card colour holds the icons' generic tiles.
    readonly property color tileColor: OstrelColorsX.colors.card

    objectName: "presetCard:" + index
    implicitWidth: 164
    implicitHeight: 180

    Shape {
        anchors.fill: parent
        // The geometry renderer draws hard edges; a multisampled layer smooths the corners.
        // The software renderer smooths them itself and has no multisampling (and its API is
        // unknown until the scene graph starts). A hidden card (the strip during a session)
        // gives its layer's buffers up.
        layer.enabled: visible && GraphicsInfo.api !== GraphicsInfo.Software
                       && GraphicsInfo.api !== GraphicsInfo.Unknown
        layer.samples: 4

        ShapePath {
            startX: 0.5 + 18
            startY: 0.5
            strokeWidth: 1
            strokeColor: Qt.rgba(card.cardColor.r, card.cardColor.g, card.cardColor.b, 0.4)
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: card.width
                y2: card.height
                GradientStop {
                    position: 0
                    color: Qt.rgba(card.cardColor.r, card.cardColor.g, card.cardColor.b, 0.8)
                }
                GradientStop {
                    position: 1
                    // 35 % of the way to black.
                    color: Qt.rgba(0.65 * card.cardColor.r, 0.65 * card.cardColor.g,
                                   0.65 * card.cardColor.b, 0.75)
                }
            }

            // The outline runs half a pixel inside the card, so the 1-pixel edge stays whole.
            PathLine { x: card.width - 18.5; y: 0.5 }
            PathArc { x: card.width - 0.5; y: 18.5; radiusX: 18; radiusY: 18 }
            PathLine { x: card.width - 0.5; y: card.height - 18.5 }
            PathArc { x: card.width - 18.5; y: card.height - 0.5; radiusX: 18; radiusY: 18 }
            PathLine { x: 18.5; y: card.height - 0.5 }
            PathArc { x: 0.5; y: card.height - 18.5; radiusX: 18; radiusY: 18 }
            PathLine { x: 0.5; y: 0.5 + 18 }
            PathArc { x: 0.5 + 18; y: 0.5; radiusX: 18; radiusY: 18 }
        }
    }

    Column {
        id: heading
        x: 14
        y: 14
        width: card.width - 28
        spacing: OstrelTheme.spacingXxs

        Text {
            objectName: "presetName"
            width: parent.width
            text: card.label
            color: OstrelTheme.white
            font.pixelSize: OstrelTheme.fontBodyLarge
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            objectName: "presetDuration"
            width: parent.width
            text: card.durationMinutes + " min"
            color: OstrelTheme.whiteAt(0.75)
            font.pixelSize: OstrelTheme.fontSmall
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
    }

    // The middle: between the heading and the buttons.
    Item {
        id: middle
        anchors.top: heading.bottom
        anchors.bottom: actions.top
        anchors.left: parent.left
        anchors.right: parent.right

        Icon {
            anchors.centerIn: parent
            visible: card.grid.shown === 0
            name: "apps"
            size: 34
            color: OstrelTheme.whiteAt(0.2)
        }

        Grid {
            objectName: "presetIconGrid"
            anchors.centerIn: parent
            visible: card.grid.shown > 0
            columns: card.grid.columns
            spacing: card.grid.gap

            // Qt 6.4's qmllint does not see outer ids from a delegate with required properties.
            // qmllint disable unqualified
            Repeater {
                model: card.grid.rows * card.grid.columns
                delegate: Item {
                    id: cell
                    required property int index
                    width: card.grid.iconSide
                    height: card.grid.iconSide

                    AppIconTile {
                        visible: cell.index < card.grid.shown
                        side: card.grid.iconSide
                        tileColor: card.tileColor
                        source: cell.index < card.grid.shown
                                ? card.controller.iconUrl(card.focusApps[cell.index]) : ""
                    }
                }
            }
            // qmllint enable unqualified
        }
    }

    Item {
        id: actions
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: OstrelTheme.spacingS
        height: play.height

        PresetActionButton {
            id: play
            objectName: "presetPlay"
            anchors.left: parent.left
            icon: "play_arrow"
            size: 18
            iconOpacity: 0.9
            onTapped: card.playRequested()
        }
        PresetActionButton {
            objectName: "presetEdit"
            anchors.right: remove.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            icon: "edit"
            size: 16
            iconOpacity: 0.6
            onTapped: card.editRequested()
        }
        PresetActionButton {
            id: remove
            objectName: "presetDelete"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            icon: "delete_outline"
            size: 16
            iconOpacity: 0.6
            onTapped: card.deleteRequested()
        }
    }
}
