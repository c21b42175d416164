import QtQuick
import Pelto

// "Link iPhone": the pairing code display and a full-width "Close". Each opening is a new
// dialog, so its display asks for a fresh code.
DialogFrame {
    id: dialog
    objectName: "pairingDialog"

    // The sign-in controller that hands out the codes.
    property AuthController controller: Registry.authController

    title: "Link iPhone"
    width: 420

    PairingCodeDisplay {
        controller: dialog.controller
        width: parent.width
        height: Math.max(implicitHeight, 120)
    }

    footer: Item {
        implicitHeight: closeButton.implicitHeight + 40
        OutlinedButton {
            id: closeButton
            objectName: "pairingClose"
            x: 24
            y: 16
            width: parent.width - 48
            text: "Close"
            onClicked: dialog.close()
        }
    }
}
