import QtQuick
import QtQuick.Controls.Basic
import Pelto

// "Daily Goal": a wheel of 5 to 180 minutes that starts on the current goal (or on its first
// item when the goal is none of them); "Set Goal" stores the selection, any other way out
// changes nothing. Built when opened and gone when closed; whoever opens it may hand it its
// controller, else it makes its own.
//
// Qt 6.4's qmllint does not see `dialog` from the wheel's delegate (it has required
// properties), though the engine resolves it.
// qmllint disable unqualified
DialogFrame {
    id: dialog
    objectName: "goalPickerDialog"

    property GoalPickerController controller: Registry.createGoalPicker(dialog)

    title: "Daily Goal"
    width: 340

    onAboutToShow: {
        wheel.currentIndex = dialog.controller.state.wheelIndex
        wheel.placed = true
    }

    Text {
        objectName: "goalPickerLabel"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: dialog.controller.state.label
        font: OstrelTheme.titleLarge.font
        color: OstrelColorsX.colors.accentLight
    }

    Tumbler {
        id: wheel
        objectName: "goalPickerWheel"
        width: parent.width
        height: 180
        visibleItemCount: 5
        wrap: false
        model: dialog.controller.options
        // The wheel settles on its first item while it is being built; only turns after it was
        // placed on the goal's item are the user's.
        property bool placed: false
        onCurrentIndexChanged: {
            if (placed && currentIndex !== dialog.controller.state.wheelIndex)
                dialog.controller.turnTo(currentIndex)
        }

        delegate: Text {
            id: option
            required property int modelData
            readonly property bool isSelected: option.modelData === dialog.controller.state.selected
            text: dialog.controller.label(option.modelData)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: option.isSelected ? OstrelTheme.fontTitle : OstrelTheme.fontBodyLarge
            font.weight: option.isSelected ? Font.Bold : Font.Normal
            color: option.isSelected ? OstrelColorsX.colors.textPrimary
                                     : OstrelColorsX.colors.textMuted
        }
    }

    footer: DialogFooter {
        onCancelled: dialog.close()
        PrimaryButton {
            objectName: "goalPickerSet"
            text: "Set Goal"
            onClicked: {
                dialog.controller.confirm()
                dialog.close()
            }
        }
    }
}
