import QtQuick
import QtTest
import Pelto

// The settings page inside the frame over the real registry, the devbackend and the signed-in
// "Ana": its texts, the switches reaching the settings controller, the linked devices, the four
// dialogs, the export's messages and the wallpaper picker. Writes the settings-* screens on the
// xcb run.
ViewTestCase {
    id: testCase
    name: "Settings"
    width: 1280
    height: 800
    when: windowShown
    visible: true

    readonly property string settingsChannel: "com.ostrel/settings"

    Component {
        id: frameComponent
        OstrelScaffold {
            width: 1280
            height: 800
            location: "/settings"
        }
    }

    function init() {
        // Writing the login item succeeds unless a case says otherwise.
        TestHost.answer(testCase.settingsChannel, "setLaunchAtLogin", "null")
    }

    function cleanup() {
        // Debounced uploads of this case go out before the next one starts.
        TestClock.advanceSeconds(1)
    }

    function createPage() {
        const frame = createTemporaryObject(frameComponent, testCase)
        verify(frame !== null)
        const page = findChild(frame, "settingsPage")
        verify(page !== null)
        return page
    }

    // Scrolls the page so that `item` is in view, for a real click on it.
    // The columns place their rows before the next frame: wait for that, then scroll until the
    // item is in view.
    function reveal(page, item) {
        for (let up = item; up !== null && up !== page; up = up.parent)
            waitForItemPolished(up)
        const flick = page.flickable
        tryVerify(() => {
            const top = item.mapToItem(flick.contentItem, 0, 0).y
            flick.contentY = Math.max(0, Math.min(top - flick.height / 3,
                                                  flick.contentHeight - flick.height))
            const shown = item.mapToItem(page, 0, 0).y
            return shown >= 0 && shown + item.height <= page.height
        }, 5000, "scrolled to " + item.objectName)
    }

    function clickOn(page, objectName) {
        const item = findChild(page, objectName)
        verify(item !== null, objectName)
        reveal(page, item)
        click(item)
        return item
    }

    function dialogOf(page, objectName) {
        let dialog = null
        tryVerify(() => {
            dialog = findChild(page, objectName)
            return dialog !== null && dialog.opened
        }, 5000, objectName + " opens")
        return dialog
    }

    function saveScreen(page, name) {
        if (!TestScreens.enabled())
            return
        const frame = page.parent.parent.parent
        tryVerify(() => findChild(frame, "videoBackground").ready, 5000, "the wallpaper shows")
        // No hover tint from an earlier case's pointer.
        mouseMove(frame, frame.width - 10, frame.height - 10)
        waitForRendering(frame)
        grabImage(frame).save(TestScreens.path(name))
    }

    // Ana is back: the values that follow the user have loaded, so no request of theirs is still
    // on its way when the run ends.
    function signedInAgain() {
        tryCompare(Registry.currentUser, "signedIn", true, 10000)
        tryVerify(() => Registry.userProfile.hasData && Registry.linkedDevices.hasData, 10000,
                  "the profile and the devices are loaded")
    }

    function rowLabel(row) {
        return findChild(row, "rowLabel").text
    }

    function test_account() {
        const page = createPage()
        compare(findChild(page, "accountName").text, "Ana")
        compare(findChild(page, "accountEmail").text, Registry.currentUser.email)
        verify(Registry.currentUser.email.endsWith("@example.test"))
        compare(findChild(page, "accountAvatar").seed, "Ana")
        const signOut = findChild(page, "settingsSignOut")
        verify(signOut.visible)
        compare(rowLabel(signOut), "Sign Out")
    }

    function test_texts() {
        const page = createPage()
        compare(findChild(page, "settingsTitle").text, "Settings")
        verify(findChild(page, "settingsGreeting").text.length > 0)
        const titles = []
        const visit = item => {
            if (item.objectName === "sectionTitle")
                titles.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                visit(item.children[i])
        }
        visit(page)
        compare(titles, ["THEME", "DEVICES", "TRACKING", "NOTIFICATIONS", "ADVANCED"])
        compare(findChild(page, "linkPhoneRow").label, "Link iPhone")
        compare(findChild(page, "settingsVersion").text, Registry.appVersion)
        verify(/^v\d+\.\d+\.\d+/.test(Registry.appVersion), Registry.appVersion)
        compare(findChild(page, "syncErrorBanner").visible, false)
        compare(findChild(page, "settingsSnackBar").visible, false)
        // The names of the wallpapers in the catalogue's order.
        const picker = findChild(page, "wallpaperPicker")
        waitForItemPolished(picker)
        compare(findChild(picker, "wallpaperTile:none").name, "Star Space")
        compare(findChild(picker, "wallpaperTile:snowfall").name, "Snowfall")
        compare(findChild(picker, "wallpaperTile:abstract").name, "Waterfall")
        verify(findChild(picker, "wallpaperTile:none").x < findChild(picker, "wallpaperTile:snowfall").x)
        verify(findChild(picker, "wallpaperTile:snowfall").x < findChild(picker, "wallpaperTile:abstract").x)
        // A page shorter than its content scrolls; its thumb starts at the top.
        compare(findChild(page, "settingsThumb").y, 0)
    }

    function test_sidePadding_data() {
        return [
            { tag: "wide", width: 1500, padding: 180 },
            { tag: "medium", width: 1200, padding: 96 },
            { tag: "narrow", width: 1000, padding: 52 },
        ]
    }

    function test_sidePadding(data) {
        const page = createPage()
        page.windowWidth = data.width
        compare(page.sidePadding, data.padding)
        compare(findChild(page, "settingsTitle").mapToItem(page, 0, 0).x, data.padding)
    }

    function test_switches_data() {
        return [
            { tag: "launch at login", field: "launchAtLogin", initial: true },
            { tag: "session complete", field: "notifySessionComplete", initial: true },
            { tag: "daily summary", field: "notifyDailySummary", initial: true },
            { tag: "streak reminders", field: "notifyStreakReminders", initial: false },
        ]
    }

    function test_switches(data) {
        const page = createPage()
        const controller = Registry.settingsController
        const toggle = findChild(page, "settings:" + data.field)
        verify(toggle !== null)
        compare(controller.state[data.field], data.initial)
        compare(toggle.checked, data.initial)

        clickOn(page, "settings:" + data.field)
        tryVerify(() => controller.state[data.field] === !data.initial)
        compare(toggle.checked, !data.initial)

        // And back, so the next case starts from the defaults.
        click(toggle)
        tryVerify(() => controller.state[data.field] === data.initial)
        compare(toggle.checked, data.initial)
    }

    function test_launchAtLoginReachesTheHost() {
        const page = createPage()
        const before = TestHost.callCount(testCase.settingsChannel, "setLaunchAtLogin")
        clickOn(page, "settings:launchAtLogin")
        tryVerify(() => Registry.settingsController.state.launchAtLogin === false)
        compare(TestHost.callCount(testCase.settingsChannel, "setLaunchAtLogin"), before + 1)
        click(findChild(page, "settings:launchAtLogin"))
        tryVerify(() => Registry.settingsController.state.launchAtLogin === true)
    }

    // The login item could not be written: the switch goes back and the page says why.
    function test_launchAtLoginRefused() {
        TestHost.fail(testCase.settingsChannel, "setLaunchAtLogin", "DENIED")
        const page = createPage()
        clickOn(page, "settings:launchAtLogin")
        const snack = findChild(page, "settingsSnackBar")
        tryVerify(() => snack.visible, 5000, "the failure is said")
        verify(snack.text.startsWith("Launch at login could not be changed: "), snack.text)
        verify(Registry.settingsController.state.launchAtLogin)
        verify(findChild(page, "settings:launchAtLogin").checked)
        TestClock.advanceSeconds(5)
        compare(snack.visible, false)
    }

    function test_advanced() {
        const page = createPage()
        const content = findChild(page, "advancedContent")
        compare(content.visible, false)
        clickOn(page, "settingsAdvanced")
        verify(content.visible)
        compare(findChild(page, "settingsAdvanced").label, "Advanced Settings")
        compare(findChild(page, "settingsExport").label, "Export Data")
        compare(findChild(page, "settingsCheckUpdates").label, "Check for Updates")
        compare(findChild(page, "settingsDelete").label, "Delete All Data")

        const controller = Registry.settingsController
        compare(controller.state.nudgeSensitivity, 1)
        const chips = findChild(page, "settings:nudgeSensitivity")
        compare(chips.value, 1)
        const box = findChild(page, "settings:nudgeCooldownSeconds")
        compare(box.displayText, "30s")
        compare(box.choices, [15, 30, 60, 120])

        reveal(page, findChild(page, "settingsDelete"))
        saveScreen(page, "settings-advanced")

        // A click again folds it.
        clickOn(page, "settingsAdvanced")
        compare(content.visible, false)
    }

    function test_sensitivity_data() {
        return [
            { tag: "gentle", chip: 0, label: "Gentle" },
            { tag: "strict", chip: 2, label: "Strict" },
            { tag: "balanced again", chip: 1, label: "Balanced" },
        ]
    }

    function test_sensitivity(data) {
        const page = createPage()
        clickOn(page, "settingsAdvanced")
        const chip = findChild(page, "sensitivityChip:" + data.chip)
        compare(chip.Accessible.name, data.label)
        reveal(page, chip)
        click(chip)
        tryVerify(() => Registry.settingsController.state.nudgeSensitivity === data.chip)
        verify(chip.active)
        compare(findChild(page, "settings:nudgeSensitivity").value, data.chip)
        // Put back for the cases after this one.
        Registry.settingsController.setNudgeSensitivity(1)
    }

    function test_cooldown() {
        const page = createPage()
        clickOn(page, "settingsAdvanced")
        const box = findChild(page, "settings:nudgeCooldownSeconds")
        reveal(page, box)
        click(box)
        tryCompare(box.popup, "opened", true)
        let option = null
        tryVerify(() => {
            option = findChild(box.popup.contentItem, "cooldownOption:60")
            return option !== null
        })
        click(option)
        tryVerify(() => Registry.settingsController.state.nudgeCooldownSeconds === 60)
        compare(box.displayText, "60s")

        // A value pulled from another device that is none of the four is shown, among them.
        Registry.settingsController.setNudgeCooldown(45)
        tryCompare(box, "displayText", "45s")
        compare(box.choices, [15, 30, 45, 60, 120])
        compare(box.currentIndex, 2)

        Registry.settingsController.setNudgeCooldown(30)
        tryCompare(box, "displayText", "30s")
        compare(box.choices, [15, 30, 60, 120])
    }

    function test_syncError() {
        const page = createPage()
        const banner = findChild(page, "syncErrorBanner")
        compare(banner.visible, false)
        compare(page.syncError, "")
        // The controller's own tests make the failure; here the page is given one to show.
        page.syncError = "Settings failed to sync: the backend is not reachable"
        verify(banner.visible)
        compare(findChild(page, "syncErrorText").text,
                "Settings failed to sync: the backend is not reachable")
        saveScreen(page, "settings-sync-error")
    }

    // Rows of Ana's other devices, as those devices write them. The newest of each type is
    // listed, newest first. Signing in again reads the list afresh.
    function test_devices() {
        verify(TestAccount.insert("linked_devices", JSON.stringify({
            device_id: "phone-1", device_type: "ios", device_name: "Ana's iPhone",
            last_seen_at: "2099-01-01T08:00:00Z" })))
        verify(TestAccount.insert("linked_devices", JSON.stringify({
            device_id: "tablet-1", last_seen_at: "2099-01-02T08:00:00Z" })))
        verify(TestAccount.insert("linked_devices", JSON.stringify({
            device_id: "desk-1", device_type: "macos", device_name: "ana-workstation",
            last_seen_at: "2099-01-03T08:00:00Z" })))
        verify(TestAccount.signOut())
        tryCompare(Registry.currentUser, "signedIn", false, 10000)
        verify(TestAccount.signIn())
        signedInAgain()
        tryVerify(() => Registry.linkedDevices.value.length === 3, 10000, "three device types")

        const page = createPage()
        const expected = [
            // The wire's "macos" is read as what it is: a computer, named by its host name.
            { label: "ana-workstation", value: "Computer", icon: "laptop_mac" },
            { label: "iPhone", value: "UNKNOWN", icon: "smartphone" },
            { label: "Ana's iPhone", value: "IOS", icon: "smartphone" },
        ]
        for (let i = 0; i < expected.length; ++i) {
            const row = findChild(page, "deviceRow:" + i)
            verify(row !== null, "row " + i)
            compare(rowLabel(row), expected[i].label)
            compare(findChild(row, "rowValue").text, expected[i].value)
            compare(row.icon, expected[i].icon)
        }
        compare(findChild(page, "deviceRow:3"), null)
        // A computer that sent no name is still a computer to the reader.
        compare(page.actions.deviceLabel({ device_type: "macos" }), "Computer")
        compare(page.actions.deviceTypeLabel({ device_type: "macos" }), "Computer")
        compare(findChild(page, "noDevicesRow").visible, false)
        compare(findChild(page, "devicesLoading").visible, false)
        reveal(page, findChild(page, "linkPhoneRow"))
        saveScreen(page, "settings-linked-devices")
    }

    function test_editName_data() {
        return [
            { tag: "save trims", typed: "  Ada  ", how: "save", stored: "Ada", shown: "Ada" },
            { tag: "enter saves", typed: "Ada Lovelace", how: "enter", stored: "Ada Lovelace",
              shown: "Ada Lovelace" },
            { tag: "blank stores nothing", typed: "   ", how: "save", stored: undefined,
              shown: "Ana" },
            { tag: "cancel stores nothing", typed: "Bea", how: "cancel", stored: undefined,
              shown: "Ana" },
        ]
    }

    function test_editName(data) {
        TestPrefs.remove("user_name")
        const page = createPage()
        tryCompare(findChild(page, "accountName"), "text", "Ana")
        clickOn(page, "accountNameButton")
        const dialog = dialogOf(page, "editNameDialog")
        compare(dialog.title, "Edit Display Name")
        const field = findChild(dialog, "editNameField")
        compare(field.text, "Ana")
        compare(field.placeholderText, "Enter your name")
        tryVerify(() => field.activeFocus, 2000, "the field has the focus")

        field.selectAll()
        keySequence("Backspace")
        for (let i = 0; i < data.typed.length; ++i)
            keyClick(data.typed[i])
        compare(field.text, data.typed)
        if (data.how === "enter")
            keyClick(Qt.Key_Return)
        else if (data.how === "save")
            click(findChild(dialog, "editNameSave"))
        else
            click(findChild(dialog, "editNameCancel"))

        tryVerify(() => findChild(page, "editNameDialog") === null, 10000, "the dialog closes")
        compare(TestPrefs.string("user_name"), data.stored)
        tryCompare(findChild(page, "accountName"), "text", data.shown)
        compare(findChild(page, "accountAvatar").seed, data.shown)

        // The profile took the new name too: put Ana back for the cases after this one.
        if (data.stored !== undefined) {
            Registry.settingsController.saveDisplayName("Ana")
            tryVerify(() => Registry.userProfile.value.display_name === "Ana", 10000)
            TestPrefs.remove("user_name")
        }
    }

    function test_editNameFromTheAvatar() {
        const page = createPage()
        const avatar = findChild(page, "accountAvatar")
        reveal(page, avatar)
        click(avatar)
        const dialog = dialogOf(page, "editNameDialog")
        dialog.close()
        tryVerify(() => findChild(page, "editNameDialog") === null)
    }

    // The save dialog's answer decides the message: a path, nothing (cancelled or the dialog
    // failed), or a path that cannot be written.
    function test_export_data() {
        return [
            { tag: "written", answer: "path", file: "pelto_export.json", expect: "Exported to " },
            { tag: "cancelled", answer: "null", expect: "" },
            { tag: "save dialog failed", answer: "fail", expect: "" },
            { tag: "unwritable", answer: "path", file: "blocker/pelto_export.json",
              expect: "Export failed: " },
        ]
    }

    function test_export(data) {
        // A file where the "unwritable" row needs a folder.
        TestAccount.writeFile(TestAccount.filePath("blocker"), "not a folder")
        const path = data.file ? TestAccount.filePath(data.file) : ""
        if (data.answer === "fail")
            TestHost.fail(testCase.settingsChannel, "showSavePanel", "UNAVAILABLE")
        else if (data.answer === "null")
            TestHost.answer(testCase.settingsChannel, "showSavePanel", "null")
        else
            TestHost.answer(testCase.settingsChannel, "showSavePanel", JSON.stringify(path))
        const before = TestHost.callCount(testCase.settingsChannel, "showSavePanel")

        const page = createPage()
        clickOn(page, "settingsAdvanced")
        clickOn(page, "settingsExport")
        tryVerify(() => TestHost.callCount(testCase.settingsChannel, "showSavePanel")
                  === before + 1, 5000, "the save dialog was asked for")
        tryVerify(() => !page.actions.state.exporting, 10000, "the export ends")
        const snack = findChild(page, "settingsSnackBar")
        if (data.expect === "") {
            compare(snack.visible, false)
            compare(page.actions.state.message, "")
            return
        }
        verify(snack.visible)
        verify(snack.text.startsWith(data.expect), snack.text)
        if (data.expect === "Exported to ") {
            compare(snack.text, "Exported to " + path)
            const written = JSON.parse(TestAccount.readFile(path))
            verify(written.settings !== undefined)
            compare(written.settings.nudge_cooldown_seconds, 30)
        } else {
            verify(snack.text.length > data.expect.length, "the error is named")
        }
        // The message goes after a few seconds.
        TestClock.advanceSeconds(5)
        compare(snack.visible, false)
    }

    function test_pairing() {
        const page = createPage()
        clickOn(page, "linkPhoneRow")
        const dialog = dialogOf(page, "pairingDialog")
        compare(dialog.title, "Link iPhone")
        const display = findChild(dialog, "pairingCodeDisplay")
        verify(display !== null)
        tryCompare(display, "phase", "code", 10000)
        verify(findChild(dialog, "pairingCodeText").text.length > 0)
        compare(findChild(dialog, "pairingInstruction").text,
                "Enter this code on your iPhone to connect it to your computer.")
        saveScreen(page, "settings-pairing-dialog")

        click(findChild(dialog, "pairingClose"))
        tryVerify(() => findChild(page, "pairingDialog") === null, 5000, "the dialog closes")
        // Opening it again asks for a new code with a new display.
        clickOn(page, "linkPhoneRow")
        const again = dialogOf(page, "pairingDialog")
        verify(again !== dialog)
        again.close()
        tryVerify(() => findChild(page, "pairingDialog") === null)
    }

    function test_wallpaper_data() {
        return [
            { tag: "another", key: "snowfall" },
            { tag: "the same again", key: "snowfall" },
            { tag: "back", key: "abstract" },
        ]
    }

    function test_wallpaper(data) {
        const page = createPage()
        const tile = findChild(page, "wallpaperTile:" + data.key)
        reveal(page, tile)
        click(tile)
        compare(Registry.selectedWallpaper.value, data.key)
        compare(TestPrefs.string("selected_wallpaper"), data.key)
        verify(tile.selected)
        compare(tile.border.width, 2)
        const others = ["none", "snowfall", "abstract"].filter(k => k !== data.key)
        for (const key of others)
            verify(!findChild(page, "wallpaperTile:" + key).selected, key)
    }

    // Sign-out and deletion end Ana's session: each case signs her in again at its end.

    function test_signOut() {
        TestPrefs.remove("user_name")
        const page = createPage()
        // Cancel first: nothing happens.
        clickOn(page, "settingsSignOut")
        let dialog = dialogOf(page, "signOutDialog")
        compare(dialog.title, "Sign Out")
        compare(dialog.message, "Are you sure you want to sign out?")
        click(findChild(dialog, "signOutCancel"))
        tryVerify(() => findChild(page, "signOutDialog") === null)
        verify(Registry.currentUser.signedIn)

        clickOn(page, "settingsSignOut")
        dialog = dialogOf(page, "signOutDialog")
        click(findChild(dialog, "signOutConfirm"))
        tryVerify(() => findChild(page, "signOutDialog") === null)
        tryCompare(Registry.currentUser, "signedIn", false, 10000)
        compare(Registry.router.location, "/auth")

        // Nobody signed in: no e-mail, no sign-out row, and "User" for the unknown name.
        compare(findChild(page, "accountEmail").text, "Not signed in")
        compare(findChild(page, "settingsSignOut").visible, false)
        compare(findChild(page, "accountName").text, "User")
        compare(findChild(page, "accountAvatar").seed, "User")

        verify(TestAccount.signIn())
        signedInAgain()
    }

    function test_deleteAllData() {
        const page = createPage()
        clickOn(page, "settingsAdvanced")
        clickOn(page, "settingsDelete")
        let dialog = dialogOf(page, "deleteAllDialog")
        compare(dialog.title, "Delete All Data?")
        compare(dialog.message, "This will permanently remove all sessions, scores, and tracking "
                + "history. This cannot be undone.")
        compare(findChild(dialog, "deleteAllConfirm").text, "Delete")
        saveScreen(page, "settings-delete-dialog")
        click(findChild(dialog, "deleteAllCancel"))
        tryVerify(() => findChild(page, "deleteAllDialog") === null)
        verify(Registry.currentUser.signedIn)

        // A changed setting, to see it go back to its default.
        Registry.settingsController.setNudgeCooldown(120)
        tryVerify(() => Registry.settingsController.state.nudgeCooldownSeconds === 120)
        Registry.onboardingController.completeOnboarding()

        clickOn(page, "settingsDelete")
        dialog = dialogOf(page, "deleteAllDialog")
        click(findChild(dialog, "deleteAllConfirm"))
        tryVerify(() => findChild(page, "deleteAllDialog") === null)
        tryCompare(Registry.currentUser, "signedIn", false, 10000)
        tryVerify(() => Registry.settingsController.state.nudgeCooldownSeconds === 30, 10000)
        verify(!Registry.onboardingController.state.hasCompletedOnboarding)

        verify(TestAccount.signUpAgain())
        signedInAgain()
        Registry.onboardingController.completeOnboarding()
    }

    // Runs last (by name), as it moves the clock on by hours. The open page's greeting is the
    // line of the present day part once the session state moves, as a page opened then shows.
    function test_workdayMovesTheGreeting() {
        const page = createPage()
        const greeting = findChild(page, "settingsGreeting")
        compare(greeting.text, Registry.settingsGreeting())
        TestClock.advanceSeconds(3 * 3600)
        const sessions = Registry.deepSessionController
        sessions.startSession(25, true, [], null)
        compare(greeting.text, Registry.settingsGreeting())
        sessions.endSession()
        compare(greeting.text, Registry.settingsGreeting())
    }
}
