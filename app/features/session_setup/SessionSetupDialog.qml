import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelto

// The deep-work session set-up dialog, and with `presetMode` the preset editor: the intention
// (the preset's name), the length, the notification switch and the focus applications picked
// from the installed and running ones. It only collects the values: its main button ("Begin",
// or "Save Preset") hands them on through `started`, and its opener starts the session or
// stores the preset and closes it. It opens pre-filled with the values last used; Escape or a
// press outside closes it like "Cancel". Built when opened and gone when closed.
Popup {
    id: dialog
    objectName: "sessionSetupDialog"

    required property bool presetMode
    // One per opening: it reads the stored values and fetches the application lists once.
    readonly property SessionSetupModel model: Registry.createSessionSetup(dialog.presetMode,
                                                                           dialog)
    readonly property bool showPanel: dialog.model.state.showAppPanel
    // With the panel: five parts the form, a hairline, four parts the panel.
    readonly property real formWidth: showPanel ? (availableWidth - 1) * 5 / 9 : availableWidth

    // The values to start or store: the intention trimmed (possibly empty), the applications
    // in the order chosen.
    signal started(int minutes, bool autoSuppress, string intention, var focusApps)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    width: Math.min(dialog.model.state.maxWidth, parent ? parent.width - 48 : 620)
    height: Math.min(dialog.showPanel ? 520 : form.implicitHeight + 48, 520,
                     parent ? parent.height - 48 : 520)

    function handleStart() {
        dialog.model.begin(intention.text)
    }

    function openCustom() {
        dialog.model.openCustom()
        customField.text = ""
        customField.forceActiveFocus()
    }

    function confirmPresetDelete(index: int) {
        // Created under the content, so it finds the window to open in.
        const confirm = deleteComponent.createObject(body)
        confirm.title = dialog.model.deleteTitle(index)
        confirm.confirmed.connect(() => dialog.model.deletePreset(index))
        confirm.closed.connect(() => Dialogs.dispose(confirm))
        confirm.open()
    }

    function openSavePreset() {
        const save = saveComponent.createObject(body, { model: dialog.model })
        save.closed.connect(() => Dialogs.dispose(save))
        save.open()
    }

    onOpened: intention.forceActiveFocus()

    Connections {
        target: dialog.model
        function onStarted(minutes, autoSuppress, intentionText, focusApps) {
            dialog.started(minutes, autoSuppress, intentionText, focusApps)
        }
    }

    Component {
        id: deleteComponent
        PresetDeleteDialog {
            objectName: "setupPresetDeleteDialog"
        }
    }

    Component {
        id: saveComponent
        SavePresetDialog {}
    }

    background: Rectangle {
        radius: OstrelTheme.radiusL
        color: OstrelColorsX.colors.surface
        border.width: 0.5
        border.color: OstrelColorsX.colors.border
    }

    Overlay.modal: Rectangle {
        color: OstrelColorsX.colors.scrim
    }

    // Qt 6.4's qmllint does not see outer ids from delegates with required properties.
    // qmllint disable unqualified
    Item {
        id: body
        width: dialog.availableWidth
        height: dialog.availableHeight

        ColumnLayout {
            id: form
            x: 24
            y: 24
            width: dialog.formWidth - 48
            height: dialog.availableHeight - 48
            spacing: OstrelTheme.spacingM

            ColumnLayout {
                Layout.fillWidth: true
                spacing: OstrelTheme.spacingXs

                Text {
                    objectName: "setupTitle"
                    Layout.fillWidth: true
                    text: dialog.model.state.title
                    font: OstrelTheme.dialogTitle.font
                    color: OstrelTheme.dialogTitle.color
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "setupSubtitle"
                    Layout.fillWidth: true
                    text: dialog.model.state.subtitle
                    font: OstrelTheme.bodyMedium.font
                    color: OstrelColorsX.colors.textSecondary
                    elide: Text.ElideRight
                }
            }

            // The chips' row keeps its place while there is no preset, so that the first one
            // saved appears without moving the form below it.
            Item {
                objectName: "setupPresetChipsSlot"
                Layout.fillWidth: true
                Layout.preferredHeight: 30

                ListView {
                    id: presetChips
                    objectName: "setupPresetChips"
                    anchors.fill: parent
                    visible: dialog.model.state.showPresetChips
                    orientation: ListView.Horizontal
                    spacing: 6
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: dialog.model.presets

                    delegate: SetupChip {
                        id: presetChip
                        required property int index
                        required property string label
                        objectName: "setupPresetChip:" + index
                        height: 30
                        width: Math.min(implicitWidth, 160)
                        radius: 15
                        fontSize: 12
                        text: presetChip.label
                        onTapped: dialog.model.applyPreset(presetChip.index)
                        onHeld: dialog.confirmPresetDelete(presetChip.index)
                    }

                    footer: Item {
                        width: addChip.width + 6
                        height: 30

                        SetupChip {
                            id: addChip
                            objectName: "setupAddPreset"
                            x: 6
                            width: 30
                            height: 30
                            radius: 15
                            icon: "add"
                            fontSize: 12
                            onTapped: dialog.openSavePreset()
                        }
                    }
                }
            }

            GlassTextField {
                id: intention
                objectName: "setupIntention"
                Layout.fillWidth: true
                placeholderText: "e.g. Writing chapter 3..."
                onAccepted: dialog.handleStart()
            }

            Text {
                Layout.topMargin: 4
                text: "How long?"
                font.pixelSize: OstrelTheme.fontLabel
                font.weight: Font.DemiBold
                color: OstrelColorsX.colors.textSecondary
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: OstrelTheme.spacingS

                Repeater {
                    model: dialog.model.durationOptions
                    delegate: SetupChip {
                        id: lengthChip
                        required property int modelData
                        required property int index
                        objectName: "setupLength:" + modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: lengthChip.modelData + " min"
                        highlighted: dialog.model.state.highlightedOption === lengthChip.index
                        onTapped: dialog.model.selectDuration(lengthChip.modelData)
                    }
                }
            }

            SetupChip {
                objectName: "setupCustom"
                Layout.fillWidth: true
                visible: !dialog.model.state.isCustom
                text: "Custom"
                onTapped: dialog.openCustom()
            }

            RowLayout {
                Layout.fillWidth: true
                visible: dialog.model.state.isCustom
                spacing: OstrelTheme.spacingS

                Item {
                    Layout.fillWidth: true
                }
                GlassTextField {
                    id: customField
                    objectName: "setupCustomField"
                    Layout.preferredWidth: 170
                    Layout.preferredHeight: 40
                    topPadding: 0
                    bottomPadding: 0
                    horizontalAlignment: TextInput.AlignHCenter
                    inputMethodHints: Qt.ImhDigitsOnly
                    // The style hides a centred field's placeholder while it has the focus,
                    // which this field has as soon as it opens: the hint is drawn here instead.
                    Accessible.description: customPlaceholder.text
                    onTextEdited: dialog.model.setCustomText(customField.text)
                    onAccepted: dialog.handleStart()

                    Text {
                        id: customPlaceholder
                        objectName: "setupCustomPlaceholder"
                        anchors.fill: parent
                        leftPadding: customField.leftPadding
                        rightPadding: customField.rightPadding
                        visible: customField.length === 0 && customField.preeditText === ""
                        text: "Min 5 minutes..."
                        font: customField.font
                        color: customField.placeholderTextColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                }
                Rectangle {
                    objectName: "setupCustomClose"
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    radius: OstrelTheme.radiusL
                    color: closeArea.containsMouse ? OstrelTheme.whiteAt(0.14) : OstrelTheme.whiteAt(0.07)
                    Accessible.role: Accessible.Button
                    Accessible.name: "Close custom length"

                    Icon {
                        anchors.centerIn: parent
                        name: "close"
                        size: 16
                    }
                    MouseArea {
                        id: closeArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog.model.closeCustom()
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
            }

            // Why the main button is off: the length is under the minimum.
            Text {
                objectName: "setupTooShort"
                Layout.fillWidth: true
                visible: !dialog.model.state.canStart
                text: "At least 5 minutes"
                font.pixelSize: OstrelTheme.fontLabel
                color: OstrelColorsX.colors.warning
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }

            Item {
                Layout.fillHeight: true
                Layout.minimumHeight: 4
            }

            // The switch and its text side by side, the text wrapping in the narrow form.
            RowLayout {
                Layout.fillWidth: true
                spacing: OstrelTheme.spacingSm

                ToggleSwitch {
                    id: suppress
                    objectName: "setupSuppress"
                    // Without a text of its own the switch is as wide as its track.
                    Layout.preferredWidth: 46
                    leftPadding: 0
                    rightPadding: 0
                    checked: dialog.model.state.autoSuppress
                    Accessible.name: suppressText.text
                    onToggled: dialog.model.setAutoSuppress(suppress.checked)
                }
                Text {
                    id: suppressText
                    Layout.fillWidth: true
                    text: "Suppress notifications during session"
                    wrapMode: Text.Wrap
                    font.pixelSize: OstrelTheme.fontBody
                    color: OstrelColorsX.colors.textPrimary

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog.model.setAutoSuppress(!suppress.checked)
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: OstrelTheme.spacingS

                OutlinedButton {
                    objectName: "setupBookmark"
                    visible: dialog.model.state.showBookmark
                    // As high as the row's other buttons: the row keeps its height when the
                    // first preset saved takes the bookmark away.
                    Layout.preferredHeight: beginButton.implicitHeight
                    text: "bookmark_border"
                    font.family: "Material Icons"
                    font.pixelSize: OstrelTheme.fontTitle
                    leftPadding: OstrelTheme.spacingSm
                    rightPadding: OstrelTheme.spacingSm
                    Accessible.name: "Save as preset"
                    onClicked: dialog.openSavePreset()
                }
                Item {
                    Layout.fillWidth: true
                }
                TextButton {
                    objectName: "setupCancel"
                    text: "Cancel"
                    onClicked: dialog.close()
                }
                PrimaryButton {
                    id: beginButton
                    objectName: "setupBegin"
                    text: dialog.model.state.mainButtonText
                    enabled: dialog.model.state.canStart
                    onClicked: dialog.handleStart()
                }
            }
        }

        Rectangle {
            visible: dialog.showPanel
            x: dialog.formWidth
            width: 1
            height: dialog.availableHeight
            color: OstrelColorsX.colors.divider
        }

        Loader {
            objectName: "setupAppPanel"
            active: dialog.showPanel
            x: dialog.formWidth + 1
            width: dialog.availableWidth - x
            height: dialog.availableHeight
            sourceComponent: SetupAppPanel {
                model: dialog.model
            }
        }
    }
    // qmllint enable unqualified
}
