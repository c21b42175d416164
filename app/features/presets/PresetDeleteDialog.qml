import QtQuick
import Pelto

// Asks before a preset goes: "Delete "<name>"?" with "Cancel" and "Delete". Built when opened
// and gone when closed; `confirmed` is emitted at most once, before it closes.
DialogFrame {
    id: dialog
    objectName: "presetDeleteDialog"

    signal confirmed()

    width: Math.min(300, parent ? parent.width - 48 : 300)
    // The title says it all: no empty message box under it.
    topPadding: 0
    bottomPadding: OstrelTheme.spacingXs

    footer: DialogFooter {
        topPadding: OstrelTheme.spacingS
        cancelName: "presetDeleteCancel"
        onCancelled: dialog.close()

        DangerTextButton {
            objectName: "presetDeleteConfirm"
            text: "Delete"
            onClicked: {
                dialog.confirmed()
                dialog.close()
            }
        }
    }
}
