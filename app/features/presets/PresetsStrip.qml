import QtQuick
import Pelto

// The presets below the home page's timer card: a "Presets" header with a "New" pill, then a
// row of preset cards and the "Create New" card. A card plays its preset at once, opens it in
// the preset editor or, after a confirmation, deletes it. While the row can scroll further a
// fade over its right edge says so. The cards are read at creation and after each of the
// strip's own changes. The home page hands it its controller.
Item {
    id: strip
    objectName: "presetsStrip"

    required property PresetsStripController controller
    readonly property real cardWidth: 164
    readonly property bool canScrollRight: controller.canScrollRight(row.contentX - row.originX,
                                                                     row.contentWidth - row.width)

    implicitHeight: header.height + 14 + row.height

    // The preset editor: the session set-up dialog in preset mode. `editing`: the preset opened
    // for editing, else a new one is made.
    function openEditor(editing: bool) {
        const editor = editorComponent.createObject(strip, { presetMode: true })
        editor.started.connect((minutes, autoSuppress, name, focusApps) => {
            if (editing)
                strip.controller.finishEdit(minutes, autoSuppress, name, focusApps)
            else
                strip.controller.createPreset(minutes, autoSuppress, name, focusApps)
            editor.close()
        })
        editor.closed.connect(() => {
            // Cancelling leaves the presets as they were (the pre-fill keeps the preset). The
            // strip may be going already, taking the editor with it.
            if (editing && strip && strip.controller)
                strip.controller.cancelEdit()
            Dialogs.dispose(editor)
        })
        editor.open()
    }

    function editPreset(index: int) {
        strip.controller.beginEdit(index)
        strip.openEditor(true)
    }

    function confirmDelete(index: int) {
        const dialog = deleteComponent.createObject(strip)
        dialog.title = strip.controller.deleteTitle(index)
        dialog.confirmed.connect(() => strip.controller.deletePreset(index))
        dialog.closed.connect(() => Dialogs.dispose(dialog))
        dialog.open()
    }

    Component {
        id: editorComponent
        SessionSetupDialog {}
    }

    Component {
        id: deleteComponent
        PresetDeleteDialog {}
    }

    Item {
        id: header
        width: parent.width
        height: 28

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: OstrelTheme.spacingXxs

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Presets"
                font: OstrelTheme.titleMedium.font
                color: OstrelColorsX.colors.textPrimary
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right"
                size: 20
                color: OstrelColorsX.colors.textSecondary
            }
        }

        Rectangle {
            objectName: "presetNew"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: newRow.implicitWidth + 20
            height: 26
            radius: height / 2
            color: OstrelColorsX.withOpacity(OstrelColorsX.colors.orange, newArea.containsMouse ? 0.3 : 0.2)
            border.width: 1
            border.color: OstrelColorsX.withOpacity(OstrelColorsX.colors.orange, 0.5)
            Accessible.role: Accessible.Button
            Accessible.name: "New"

            Row {
                id: newRow
                anchors.centerIn: parent
                spacing: 3

                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "add"
                    size: 15
                    color: OstrelColorsX.colors.orangeLight
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "New"
                    font.pixelSize: OstrelTheme.fontSmall
                    font.weight: Font.DemiBold
                    color: OstrelColorsX.colors.orangeLight
                }
            }

            MouseArea {
                id: newArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: strip.openEditor(false)
            }
        }
    }

    ListView {
        id: row
        objectName: "presetsRow"
        anchors.top: header.bottom
        anchors.topMargin: OstrelTheme.spacingMl
        width: parent.width
        height: 180
        orientation: ListView.Horizontal
        spacing: OstrelTheme.spacingMl
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // A card or two beyond the edge are kept, so a short scroll shows no blank.
        cacheBuffer: 2 * strip.cardWidth
        model: strip.controller.presets

        // Qt 6.4's qmllint does not see outer ids from a delegate with required properties.
        // qmllint disable unqualified
        delegate: PresetCard {
            id: presetCard
            width: strip.cardWidth
            height: 180
            controller: strip.controller
            onPlayRequested: strip.controller.play(presetCard.index)
            onEditRequested: strip.editPreset(presetCard.index)
            onDeleteRequested: strip.confirmDelete(presetCard.index)
        }

        footer: Item {
            width: createNew.width + (row.count > 0 ? row.spacing : 0)
            height: 180

            Rectangle {
                id: createNew
                objectName: "presetCreateNew"
                anchors.right: parent.right
                width: strip.cardWidth
                height: 180
                radius: 18
                color: OstrelColorsX.withOpacity(OstrelColorsX.colors.surface,
                                                 createArea.containsMouse ? 0.85 : 0.7)
                border.width: 1
                border.color: OstrelColorsX.colors.border
                Accessible.role: Accessible.Button
                Accessible.name: "Create New"

                Column {
                    anchors.centerIn: parent
                    spacing: OstrelTheme.spacingSm

                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 44
                        height: 44
                        radius: 22
                        color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.18)

                        Icon {
                            anchors.centerIn: parent
                            name: "add"
                            size: 26
                            color: OstrelColorsX.colors.accent
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Create New"
                        font.pixelSize: OstrelTheme.fontBody
                        font.weight: Font.DemiBold
                        color: OstrelColorsX.colors.textPrimary
                    }
                }

                MouseArea {
                    id: createArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: strip.openEditor(false)
                }
            }
        }
    }

    // qmllint enable unqualified

    // More cards to the right: a fade into the page's background with a chevron. It takes no
    // pointer input, so the cards under it stay usable.
    Rectangle {
        objectName: "presetsFade"
        anchors.right: row.right
        anchors.top: row.top
        width: 48
        height: row.height
        visible: strip.canScrollRight
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop {
                position: 1
                color: OstrelColorsX.withOpacity(OstrelColorsX.colors.background, 0.9)
            }
        }

        Icon {
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_right"
            size: 22
            color: OstrelColorsX.colors.textSecondary
        }
    }
}
