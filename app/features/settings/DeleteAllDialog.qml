import QtQuick
import Pelto

// "Delete All Data?": the last question before the account, the stored settings and the
// onboarding go. "Delete" starts the deletion and closes at once.
DialogFrame {
    id: dialog
    objectName: "deleteAllDialog"

    property SettingsController controller: null

    title: "Delete All Data?"
    message: "This will permanently remove all sessions, scores, and tracking history. "
             + "This cannot be undone."
    width: 420

    footer: DialogFooter {
        cancelName: "deleteAllCancel"
        onCancelled: dialog.close()
        DangerButton {
            objectName: "deleteAllConfirm"
            text: "Delete"
            onClicked: {
                dialog.controller.deleteAllData()
                dialog.close()
            }
        }
    }
}
