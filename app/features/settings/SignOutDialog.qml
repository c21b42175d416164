import QtQuick
import Pelto

// "Sign Out": asks before signing out. "Sign Out" hands over to the settings controller and closes; the router
// then shows the sign-in page.
DialogFrame {
    id: dialog
    objectName: "signOutDialog"

    property SettingsController controller: null

    title: "Sign Out"
    message: "Are you sure you want to sign out?"
    width: 380

    footer: DialogFooter {
        cancelName: "signOutCancel"
        onCancelled: dialog.close()
        DangerButton {
            objectName: "signOutConfirm"
            text: "Sign Out"
            onClicked: {
                dialog.controller.signOut()
                dialog.close()
            }
        }
    }
}
