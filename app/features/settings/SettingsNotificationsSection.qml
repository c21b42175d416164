import QtQuick
import Pelto

// The settings' "Notifications": a switch for each kind the App sends.
SettingsSection {
    id: section

    required property SettingsController controller

    title: "Notifications"

    SettingsRow {
        width: parent.width
        icon: "task_alt"
        iconColor: OstrelColorsX.colors.success
        label: "Session complete"

        ToggleSwitch {
            objectName: "settings:notifySessionComplete"
            checked: section.controller.state.notifySessionComplete
            Accessible.name: "Session complete"
            onToggled: section.controller.setNotifySessionComplete(checked)
        }
    }
    Divider {
        width: parent.width
    }
    SettingsRow {
        width: parent.width
        icon: "summarize"
        iconColor: OstrelColorsX.colors.accentLight
        label: "Daily summary"

        ToggleSwitch {
            objectName: "settings:notifyDailySummary"
            checked: section.controller.state.notifyDailySummary
            Accessible.name: "Daily summary"
            onToggled: section.controller.setNotifyDailySummary(checked)
        }
    }
    Divider {
        width: parent.width
    }
    SettingsRow {
        width: parent.width
        icon: "local_fire_department"
        iconColor: OstrelColorsX.colors.orange
        label: "Streak reminders"

        ToggleSwitch {
            objectName: "settings:notifyStreakReminders"
            checked: section.controller.state.notifyStreakReminders
            Accessible.name: "Streak reminders"
            onToggled: section.controller.setNotifyStreakReminders(checked)
        }
    }
}
