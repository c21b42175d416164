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

    footer: DialogFooter {
        id: footer
        cancellable: false
        leftPadding: OstrelTheme.spacingXxl
        rightPadding: OstrelTheme.spacingXxl
        bottomPadding: OstrelTheme.spacingXxl
        OutlinedButton {
            objectName: "pairingClose"
            width: footer.availableWidth
            text: "Close"
            onClicked: dialog.close()
        }
    }
}
