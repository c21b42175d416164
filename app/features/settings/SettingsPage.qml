import QtQuick
import Pelto

// The page of "/settings": the greeting and title, a banner while the settings could not be
// handed to the cloud, then Account, Theme, Devices, Tracking, Notifications and Advanced, and
// the App's version. The sections show the settings controller's record and call its actions;
// the page's own controller (which goes with the page) tells the outcomes as a passing message.
// The page reads the registry only in the properties at its top; whoever makes the page may hand
// it others (a test's fixture controller), and the sections get theirs from here.
Item {
    id: page
    objectName: "settingsPage"

    // The frame's wallpaper layer, which the glass cards blur.
    property Item backdrop: null

    property SettingsController controller: Registry.settingsController
    property SettingsPageController actions: Registry.createSettingsPage(page)
    // The greeting follows a session starting or ending.
    property DeepSessionController deepSessions: Registry.deepSessionController
    property UpdateController updates: Registry.updateController
    property CurrentUser user: Registry.currentUser
    property UserDisplayName displayName: Registry.userDisplayName
    property LinkedDevices devices: Registry.linkedDevices
    property SettableText selectedWallpaper: Registry.selectedWallpaper
    property SettableBool videoBackground: Registry.videoBgEnabled
    property TodayDeepWorkSeconds todayDeepWork: Registry.todayDeepWorkSeconds
    property string appVersion: Registry.appVersion

    // The greeting, asked for again whenever an argument moves (a bare read of them would be
    // dropped from the compiled binding).
    function greetingFor(active: bool, seconds: real): string {
        return Registry.settingsGreeting()
    }

    // The last failure to hand the settings to the cloud, as the banner shows it.
    property string syncError: page.controller.state.syncError
    readonly property string shownName: page.displayName.value.length > 0
                                        ? page.displayName.value : "User"
    // The side padding follows the window, not the page (the sidebar is not counted out).
    property real windowWidth: Window.window ? Window.window.width : width
    readonly property real sidePadding: OstrelTheme.pageSidePadding(windowWidth)
    readonly property real scrollProgress: thumb.fraction
    readonly property alias flickable: flick
    readonly property alias snackBar: snack

    function openDialog(component: Component, properties: var): DialogFrame {
        const dialog = component.createObject(page, properties) as DialogFrame
        dialog.open()
        return dialog
    }
    function showEditName() {
        return openDialog(editNameComponent, { currentName: page.displayName.value,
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

            PageHeader {
                width: parent.width
                namePrefix: "settings"
                title: "Settings"
                // Asked again as the home line is (a session starting or ending, today's deep
                // work), so the page shows the line of the present day part.
                greeting: page.greetingFor(page.deepSessions.state.isActive,
                                           page.todayDeepWork.value)
            }

            MessageBanner {
                objectName: "syncErrorBanner"
                textName: "syncErrorText"
                width: parent.width
                radius: OstrelTheme.radiusM
                fillOpacity: 0.14
                borderOpacity: 0.45
                padding: OstrelTheme.spacingMl
                verticalPadding: OstrelTheme.spacingM
                spacing: OstrelTheme.spacingSm
                maximumLineCount: 3
                icon: "cloud_off"
                iconSize: 20
                text: page.syncError
            }

            SettingsAccountSection {
                width: parent.width
                backdrop: page.backdrop
                user: page.user
                shownName: page.shownName
                onEditNameRequested: page.showEditName()
                onSignOutRequested: page.showSignOut()
            }

            SettingsThemeSection {
                width: parent.width
                backdrop: page.backdrop
                controller: page.controller
                selectedWallpaper: page.selectedWallpaper.value
            }

            SettingsDevicesSection {
                width: parent.width
                backdrop: page.backdrop
                devices: page.devices
                actions: page.actions
                onPairingRequested: page.showPairing()
            }

            SettingsTrackingSection {
                width: parent.width
                backdrop: page.backdrop
                controller: page.controller
            }

            SettingsNotificationsSection {
                width: parent.width
                backdrop: page.backdrop
                controller: page.controller
            }

            SettingsAdvancedSection {
                width: parent.width
                backdrop: page.backdrop
                controller: page.controller
                actions: page.actions
                updates: page.updates
                overVideo: page.videoBackground.value
                onDeleteAllRequested: page.showDeleteAll()
            }

            Text {
                objectName: "settingsVersion"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.appVersion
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
