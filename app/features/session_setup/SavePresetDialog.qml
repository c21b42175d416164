import QtQuick
import Pelto

// "Save Preset": names the set-up dialog's current values ("25 min, 3 apps") and stores them as
// a new preset. An empty name saves nothing. Built when opened and gone when closed.
DialogFrame {
    id: dialog
    objectName: "savePresetDialog"

    required property SessionSetupModel model

    title: "Save Preset"
    message: dialog.model.state.saveSummary
    width: Math.min(300, parent ? parent.width - 48 : 300)
    focus: true

    function save() {
        if (dialog.model.saveAsPreset(nameField.text))
            dialog.close()
    }

    onOpened: nameField.forceActiveFocus()

    GlassTextField {
        id: nameField
        objectName: "savePresetName"
        width: dialog.availableWidth
        placeholderText: "e.g. Deep Work, Study, Design..."
        onAccepted: dialog.save()
    }

    footer: DialogFooter {
        onCancelled: dialog.close()

        PrimaryButton {
            objectName: "savePresetSave"
            text: "Save"
            onClicked: dialog.save()
        }
    }
}
