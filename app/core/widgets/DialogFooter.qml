import QtQuick
import Pelto

// The row of actions under a dialog (its `footer`): the dialog's own buttons, given as children
// with the main one first, stand at the right; "Cancel" stands left of them and emits
// `cancelled` (the dialog closes itself). A dialog with a single action across its width sets
// `cancellable: false` and sizes that action to `availableWidth`.
Row {
    id: footer

    // Shows "Cancel".
    property bool cancellable: true
    // The objectName of "Cancel", for the tests that press it.
    property string cancelName: ""
    // The width inside the paddings.
    readonly property real availableWidth: footer.width - footer.leftPadding - footer.rightPadding
    default property alias actions: actionRow.data

    signal cancelled()

    layoutDirection: Qt.RightToLeft
    padding: OstrelTheme.spacingL
    spacing: OstrelTheme.spacingS

    Row {
        id: actionRow
        layoutDirection: Qt.RightToLeft
        spacing: footer.spacing
    }

    TextButton {
        objectName: footer.cancelName
        visible: footer.cancellable
        text: "Cancel"
        onClicked: footer.cancelled()
    }
}
