import QtQuick
import Pelto

// The settings' "Tracking": whether the App starts with the desktop session.
SettingsSection {
    id: section

    required property SettingsController controller

    title: "Tracking"

    SettingsRow {
        width: parent.width
        icon: "login"
        label: "Launch at login"

        ToggleSwitch {
            objectName: "settings:launchAtLogin"
            checked: section.controller.state.launchAtLogin
            Accessible.name: "Launch at login"
            onToggled: section.controller.setLaunchAtLogin(checked)
        }
    }
}
