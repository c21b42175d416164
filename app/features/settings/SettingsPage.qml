import QtQuick
import Pelto

// The page of "/settings": the greeting and title, a banner while the settings could not be
// handed to the cloud, then Account, Theme, Devices, Tracking, Notifications and Advanced, and
// the App's version. It shows the settings controller's record and calls its actions; the
// page's own controller (which goes with the page) tells the outcomes as a passing message.
Item {
    id: page
    objectName: "settingsPage"

    // The frame's wallpaper layer, which the glass cards blur.
    property Item backdrop: null

    readonly property SettingsController controller: Registry.settingsController
    readonly property settingsState settings: controller.state
    readonly property SettingsPageController actions: Registry.createSettingsPage(page)

    // The greeting, asked for again whenever an argument moves (a bare read of them would be
    // dropped from the compiled binding).
    function greetingFor(active: bool, seconds: real): string {
        return Registry.settingsGreeting()
    }

    // The last failure to hand the settings to the cloud, as the banner shows it.
    property string syncError: page.settings.syncError
    readonly property bool signedIn: Registry.currentUser.signedIn
    readonly property string shownName: Registry.userDisplayName.value.length > 0
                                        ? Registry.userDisplayName.value : "User"
    readonly property bool overVideo: Registry.videoBgEnabled.value
    // The side padding follows the window, not the page (the sidebar is not counted out).
    property real windowWidth: Window.window ? Window.window.width : width
    readonly property real sidePadding: OstrelTheme.pageSidePadding(windowWidth)
    readonly property real scrollProgress: thumb.fraction
    property bool advancedExpanded: false
    readonly property alias flickable: flick
    readonly property alias snackBar: snack

    function openDialog(component: Component, properties: var): DialogFrame {
        const dialog = component.createObject(page, properties) as DialogFrame
        dialog.open()
        return dialog
    }
    function showEditName() {
        return openDialog(editNameComponent, { currentName: Registry.userDisplayName.value,
                                               controller: page.controller })
    }
    function showSignOut() {
        return openDialog(signOutComponent, { controller: page.controller })
    }
    function showPairing() {
        return openDialog(pairingComponent, {})
    }
    function showDeleteAll() {
        return openDialog(deleteAllComponent, { controller: page.controller })
    }

    Component {
        id: editNameComponent
        EditNameDialog {
            id: editName
            onClosed: editName.destroy()
        }
    }
    Component {
        id: signOutComponent
        SignOutDialog {
            id: signOut
            onClosed: signOut.destroy()
        }
    }
    Component {
        id: pairingComponent
        PairingDialog {
            id: pairing
            onClosed: pairing.destroy()
        }
    }
    Component {
        id: deleteAllComponent
        DeleteAllDialog {
            id: deleteAll
            onClosed: deleteAll.destroy()
        }
    }

    Flickable {
        id: flick
        objectName: "settingsScroll"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: page.sidePadding
            width: flick.width - 2 * page.sidePadding
            topPadding: 28
            bottomPadding: 28
            spacing: 22

            // --- Head --------------------------------------------------------------------------

            PageHeader {
                width: parent.width
                namePrefix: "settings"
                title: "Settings"
                // Asked again as the home line is (a session starting or ending, today's deep
                // work), so the page shows the line of the present day part.
                greeting: page.greetingFor(Registry.deepSessionController.state.isActive,
                                           Registry.todayDeepWorkSeconds.value)
            }

            MessageBanner {
                objectName: "syncErrorBanner"
                textName: "syncErrorText"
                width: parent.width
                radius: 12
                fillOpacity: 0.14
                borderOpacity: 0.45
                padding: 14
                verticalPadding: 12
                spacing: 10
                maximumLineCount: 3
                icon: "cloud_off"
                iconSize: 20
                text: page.syncError
            }

            // --- Account -----------------------------------------------------------------------

            Column {
                width: parent.width
                spacing: 10

                Text {
                    leftPadding: 4
                    text: "ACCOUNT"
                    font: OstrelTheme.sectionLabel.font
                    color: OstrelTheme.sectionLabel.color
                    Accessible.role: Accessible.Heading
                }

                GlassCard {
                    objectName: "accountCard"
                    width: parent.width
                    padding: 20
                    backdrop: page.backdrop

                    Column {
                        width: parent.width
                        spacing: 8

                        UserAvatar {
                            objectName: "accountAvatar"
                            anchors.horizontalCenter: parent.horizontalCenter
                            size: 56
                            seed: page.shownName

                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: page.showEditName()
                            }
                        }

                        Item {
                            id: nameRow
                            objectName: "accountNameButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(nameText.implicitWidth + 6 + editIcon.width,
                                            parent.width)
                            height: nameText.implicitHeight
                            activeFocusOnTab: true
                            Accessible.role: Accessible.Button
                            Accessible.name: "Edit display name, " + page.shownName
                            Accessible.onPressAction: page.showEditName()
                            Keys.onReturnPressed: page.showEditName()
                            Keys.onSpacePressed: page.showEditName()

                            Row {
                                spacing: 6

                                Text {
                                    id: nameText
                                    objectName: "accountName"
                                    width: Math.min(implicitWidth, nameRow.width - editIcon.width - 6)
                                    elide: Text.ElideRight
                                    text: page.shownName
                                    font: OstrelTheme.titleLarge.font
                                    color: OstrelColorsX.colors.textPrimary
                                }
                                Icon {
                                    id: editIcon
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "edit"
                                    size: 16
                                    color: nameRow.activeFocus || namePointer.containsMouse
                                           ? OstrelColorsX.colors.accentLight
                                           : OstrelColorsX.colors.textMuted
                                }
                            }
                            MouseArea {
                                id: namePointer
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: page.showEditName()
                            }
                        }

                        Text {
                            objectName: "accountEmail"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideMiddle
                            text: page.signedIn ? Registry.currentUser.email : "Not signed in"
                            font: OstrelTheme.bodyMedium.font
                            color: OstrelColorsX.colors.textSecondary
                        }
                    }
                }

                GlassCard {
                    visible: page.signedIn
                    width: parent.width
                    padding: 12
                    backdrop: page.backdrop

                    SettingsRow {
                        objectName: "settingsSignOut"
                        x: 4
                        width: parent.width - 8
                        icon: "logout"
                        iconColor: OstrelColorsX.colors.danger
                        label: "Sign Out"
                        labelColor: OstrelColorsX.colors.danger
                        clickable: true
                        onClicked: page.showSignOut()
                    }
                }
            }

            // --- Theme -------------------------------------------------------------------------

            SettingsSection {
                width: parent.width
                title: "Theme"
                backdrop: page.backdrop

                Column {
                    width: parent.width
                    spacing: 12

                    Text {
                        leftPadding: 4
                        topPadding: 2
                        text: "Background"
                        font: OstrelTheme.titleMedium.font
                        color: OstrelColorsX.colors.textPrimary
                    }

                    Flow {
                        objectName: "wallpaperPicker"
                        width: parent.width
                        spacing: 12

                        // Qt 6.4's qmllint does not see the page from a delegate with
                        // required properties, though the engine resolves it.
                        // qmllint disable unqualified
                        Repeater {
                            model: Wallpapers.all

                            WallpaperTile {
                                id: wallpaperTile
                                required property var modelData
                                objectName: "wallpaperTile:" + wallpaperTile.modelData.key
                                key: wallpaperTile.modelData.key
                                name: wallpaperTile.modelData.name
                                preview: wallpaperTile.modelData.previewUrl
                                selected: Registry.selectedWallpaper.value === wallpaperTile.key
                                onChosen: page.controller.selectWallpaper(wallpaperTile.key)
                            }
                        }
                        // qmllint enable unqualified
                    }
                }
            }

            // --- Devices -----------------------------------------------------------------------

            SettingsSection {
                objectName: "devicesSection"
                width: parent.width
                title: "Devices"
                backdrop: page.backdrop

                Item {
                    objectName: "devicesLoading"
                    visible: Registry.linkedDevices.loading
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
                    visible: !Registry.linkedDevices.loading
                             && (Registry.linkedDevices.hasError
                                 || Registry.linkedDevices.value.length === 0)
                    width: parent.width
                    icon: "devices"
                    iconColor: OstrelColorsX.colors.textMuted
                    label: "No linked devices"
                    labelColor: OstrelColorsX.colors.textMuted
                }

                // qmllint disable unqualified
                Repeater {
                    model: Registry.linkedDevices.loading || Registry.linkedDevices.hasError
                           ? [] : Registry.linkedDevices.value

                    Column {
                        id: deviceEntry
                        required property int index
                        required property var modelData
                        width: parent.width

                        SettingsRow {
                            objectName: "deviceRow:" + deviceEntry.index
                            width: parent.width
                            icon: page.actions.deviceIcon(deviceEntry.modelData)
                            label: page.actions.deviceLabel(deviceEntry.modelData)
                            value: page.actions.deviceTypeLabel(deviceEntry.modelData)
                        }
                        Divider {
                            width: parent.width
                        }
                    }
                }
                // qmllint enable unqualified

                Divider {
                    visible: !Registry.linkedDevices.hasData
                             || Registry.linkedDevices.value.length === 0
                    width: parent.width
                }

                SettingsRow {
                    objectName: "linkPhoneRow"
                    width: parent.width
                    icon: "add"
                    label: "Link iPhone"
                    labelColor: OstrelColorsX.colors.accentLight
                    clickable: true
                    onClicked: page.showPairing()
                }
            }

            // --- Tracking ----------------------------------------------------------------------

            SettingsSection {
                width: parent.width
                title: "Tracking"
                backdrop: page.backdrop

                SettingsRow {
                    width: parent.width
                    icon: "login"
                    label: "Launch at login"

                    ToggleSwitch {
                        objectName: "settings:launchAtLogin"
                        checked: page.settings.launchAtLogin
                        Accessible.name: "Launch at login"
                        onToggled: page.controller.setLaunchAtLogin(checked)
                    }
                }
            }

            // --- Notifications -----------------------------------------------------------------

            SettingsSection {
                width: parent.width
                title: "Notifications"
                backdrop: page.backdrop

                SettingsRow {
                    width: parent.width
                    icon: "task_alt"
                    iconColor: OstrelColorsX.colors.success
                    label: "Session complete"

                    ToggleSwitch {
                        objectName: "settings:notifySessionComplete"
                        checked: page.settings.notifySessionComplete
                        Accessible.name: "Session complete"
                        onToggled: page.controller.setNotifySessionComplete(checked)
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
                        checked: page.settings.notifyDailySummary
                        Accessible.name: "Daily summary"
                        onToggled: page.controller.setNotifyDailySummary(checked)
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
                        checked: page.settings.notifyStreakReminders
                        Accessible.name: "Streak reminders"
                        onToggled: page.controller.setNotifyStreakReminders(checked)
                    }
                }
            }

            // --- Advanced ----------------------------------------------------------------------

            SettingsSection {
                width: parent.width
                title: "Advanced"
                backdrop: page.backdrop

                SettingsRow {
                    objectName: "settingsAdvanced"
                    width: parent.width
                    icon: "tune"
                    label: "Advanced Settings"
                    clickable: true
                    Accessible.role: Accessible.ButtonDropDown
                    onClicked: page.advancedExpanded = !page.advancedExpanded

                    Icon {
                        name: page.advancedExpanded ? "expand_less" : "expand_more"
                        size: 22
                        color: OstrelColorsX.colors.textMuted
                    }
                }

                Column {
                    objectName: "advancedContent"
                    visible: page.advancedExpanded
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
                            value: page.settings.nudgeSensitivity
                            overVideo: page.overVideo
                            onPicked: value => page.controller.setNudgeSensitivity(value)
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
                            seconds: page.settings.nudgeCooldownSeconds
                            overVideo: page.overVideo
                            onChosen: value => page.controller.setNudgeCooldown(value)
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
                        clickable: !page.actions.state.exporting
                        onClicked: page.actions.exportData()

                        Spinner {
                            visible: page.actions.state.exporting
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
                        onClicked: Registry.updateController.requestCheck()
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
                        onClicked: page.showDeleteAll()
                    }
                }
            }

            // --- Footer ------------------------------------------------------------------------

            Text {
                objectName: "settingsVersion"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Registry.appVersion
                font: OstrelTheme.bodySmall.font
                color: OstrelColorsX.colors.textMuted
            }
        }
    }

    // The page's own scroll thumb along the right edge; the platform's bar is not shown.
    ScrollThumb {
        id: thumb
        flickable: flick
        namePrefix: "settings"
    }

    SnackBar {
        id: snack
        objectName: "settingsSnackBar"
        visible: page.actions.state.message.length > 0
        text: page.actions.state.message
    }
}
