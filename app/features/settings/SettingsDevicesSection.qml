import QtQuick
import Pelto

// The settings' "Devices": the user's other linked devices (a spinner while they load, one row
// when there are none or they could not be read), then the row that links a phone. Linking is
// the page's pairing dialog: this section only asks for it.
SettingsSection {
    id: section
    objectName: "devicesSection"

    required property LinkedDevices devices
    // Names the rows: a device's icon, label and type as the reader sees them.
    required property SettingsPageController actions

    signal pairingRequested()

    title: "Devices"

    Item {
        objectName: "devicesLoading"
        visible: section.devices.loading
        width: parent.width
        height: 44

        Spinner {
            anchors.centerIn: parent
            size: 16
            color: OstrelColorsX.colors.accent
            running: parent.visible
            Accessible.role: Accessible.Indicator
            Accessible.name: "Loading linked devices"
        }
    }

    SettingsRow {
        objectName: "noDevicesRow"
        visible: !section.devices.loading
                 && (section.devices.hasError || section.devices.value.length === 0)
        width: parent.width
        icon: "devices"
        iconColor: OstrelColorsX.colors.textMuted
        label: "No linked devices"
        labelColor: OstrelColorsX.colors.textMuted
    }

    Repeater {
        model: section.devices.loading || section.devices.hasError ? [] : section.devices.value

        Column {
            id: deviceEntry
            required property int index
            required property var modelData
            width: parent.width

            SettingsRow {
                objectName: "deviceRow:" + deviceEntry.index
                width: parent.width
                // Qt 6.4's linter does not see the file's ids inside a delegate.
                // qmllint disable unqualified
                icon: section.actions.deviceIcon(deviceEntry.modelData)
                label: section.actions.deviceLabel(deviceEntry.modelData)
                value: section.actions.deviceTypeLabel(deviceEntry.modelData)
                // qmllint enable unqualified
            }
            Divider {
                width: parent.width
            }
        }
    }

    Divider {
        visible: !section.devices.hasData || section.devices.value.length === 0
        width: parent.width
    }

    SettingsRow {
        objectName: "linkPhoneRow"
        width: parent.width
        icon: "add"
        label: "Link iPhone"
        labelColor: OstrelColorsX.colors.accentLight
        clickable: true
        onClicked: section.pairingRequested()
    }
}
