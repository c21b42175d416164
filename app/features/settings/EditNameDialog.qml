import QtQuick
import Pelto

// "Edit Display Name": a field filled with the current name and focused at once. "Save" (or
// Enter) hands the text to the settings controller, which stores a name that is not blank, and
// the dialog closes once it is done. Built when opened, gone when closed.
DialogFrame {
    id: dialog
    objectName: "editNameDialog"

    property string currentName: ""
    property SettingsController controller: null
    property bool saving: false

    title: "Edit Display Name"
    width: 380

    function save() {
        if (dialog.saving)
            return
        dialog.saving = true
        dialog.controller.saveDisplayName(field.text)
    }

    onOpened: field.forceActiveFocus()

    Connections {
        target: dialog.controller
        function onDisplayNameSaved() {
            if (dialog.saving && dialog.opened)
                dialog.close()
        }
    }

    GlassTextField {
        id: field
        objectName: "editNameField"
        width: parent.width
        text: dialog.currentName
        placeholderText: "Enter your name"
        enabled: !dialog.saving
        Accessible.name: "Display name"
        onAccepted: dialog.save()
    }

    footer: DialogFooter {
        cancelName: "editNameCancel"
        onCancelled: dialog.close()
        PrimaryButton {
            objectName: "editNameSave"
            text: "Save"
            busy: dialog.saving
            onClicked: dialog.save()
        }
    }
}
