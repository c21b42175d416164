import QtQuick
import Pelto

// The settings' "Advanced", folded until its row is clicked: the nudges (sensitivity and
// cooldown), the data (export, a check for updates) and the privacy row that deletes everything.
// Deleting is the page's dialog: this section only asks for it.
SettingsSection {
    id: section

    required property SettingsController controller
    // Exports the data and says how it went.
    required property SettingsPageController actions
    required property UpdateController updates
    // Over a moving wallpaper the controls draw a darker fill.
    required property bool overVideo
    property bool expanded: false

    signal deleteAllRequested()

    title: "Advanced"

    SettingsRow {
        objectName: "settingsAdvanced"
        width: parent.width
        icon: "tune"
        label: "Advanced Settings"
        clickable: true
        Accessible.role: Accessible.ButtonDropDown
        onClicked: section.expanded = !section.expanded

        Icon {
            name: section.expanded ? "expand_less" : "expand_more"
            size: 22
            color: OstrelColorsX.colors.textMuted
        }
    }

    Column {
        objectName: "advancedContent"
        visible: section.expanded
        width: parent.width

        SubHeading {
            title: "Focus"
        }
        SettingsRow {
            width: parent.width
            icon: "notifications_active"
            label: "Nudge sensitivity"

            SensitivityChips {
                objectName: "settings:nudgeSensitivity"
                value: section.controller.state.nudgeSensitivity
                overVideo: section.overVideo
                onPicked: value => section.controller.setNudgeSensitivity(value)
            }
        }
        Divider {
            width: parent.width
        }
        SettingsRow {
            width: parent.width
            icon: "timer"
            label: "Nudge cooldown"

            CooldownBox {
                objectName: "settings:nudgeCooldownSeconds"
                seconds: section.controller.state.nudgeCooldownSeconds
                overVideo: section.overVideo
                onChosen: value => section.controller.setNudgeCooldown(value)
            }
        }

        SubHeading {
            title: "Data"
        }
        SettingsRow {
            objectName: "settingsExport"
            width: parent.width
            icon: "download"
            label: "Export Data"
            chevron: true
            clickable: !section.actions.state.exporting
            onClicked: section.actions.exportData()

            Spinner {
                visible: section.actions.state.exporting
                running: visible
                size: 14
                color: OstrelColorsX.colors.accent
            }
        }
        Divider {
            width: parent.width
        }
        SettingsRow {
            objectName: "settingsCheckUpdates"
            width: parent.width
            icon: "system_update_alt"
            label: "Check for Updates"
            chevron: true
            clickable: true
            onClicked: section.updates.requestCheck()
        }

        SubHeading {
            title: "Privacy"
        }
        SettingsRow {
            objectName: "settingsDelete"
            width: parent.width
            icon: "delete"
            iconColor: OstrelColorsX.colors.danger
            label: "Delete All Data"
            labelColor: OstrelColorsX.colors.danger
            clickable: true
            onClicked: section.deleteAllRequested()
        }
    }
}
