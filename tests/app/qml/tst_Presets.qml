import QtQuick
import QtTest
import Pelto

// The presets strip and the session set-up dialog on the home page, over the real registry:
// the seeded presets, playing, editing, creating and deleting them; "Start Session" through the
// dialog to a running session and back; the application panel over a fake host's installed and
// running applications; hand-edited presets that hold garbage. Writes home-idle-presets.png,
// setup-dialog-apps.png, setup-dialog-no-presets.png, setup-dialog-preset-chips.png,
// preset-editor.png and preset-delete-dialog.png on the xcb run.
ViewTestCase {
    id: testCase
    name: "Presets"
    width: 1280
    height: 800
    when: windowShown
    visible: true

    readonly property string presetsKey: "session_presets"
    readonly property string menubar: "com.ostrel/menubar"

    Component {
        id: frameComponent
        OstrelScaffold {
            width: 1280
            height: 800
            location: "/home"
        }
    }

    Component {
        id: chipComponent
        SetupChip {
            text: "Study"
            fontSize: 12
        }
    }

    function initTestCase() {
        TestApps.seed()
        // The phone banner, dismissed on the run's first day: it would move the strip down
        // whenever the linked devices arrive.
        TestPrefs.setInteger("cross_install_banner_dismissed_at", Date.UTC(2026, 4, 20, 7))
    }

    function init() {
        // Every case starts from a first run: the built-ins are seeded again.
        TestPrefs.remove(presetsKey)
        TestPrefs.remove("last_session_preset")
    }

    function cleanup() {
        const sessions = Registry.deepSessionController
        if (sessions.state.isActive) {
            // The list keeps whole seconds.
            const started = Math.floor(sessions.state.startTime.getTime() / 1000)
            sessions.endSession()
            // Later cases (and files) read the session list: it shows this end on top first.
            const report = Registry.reportSessions
            tryVerify(() => report.value.length > 0
                      && Math.floor(Date.parse(report.value[0].started_at) / 1000) === started
                      && report.value[0].status === "cancelled",
                      10000, "the ended session is in the list")
        }
        // Lists order sessions by their start: the next case's sessions start after this one's.
        TestClock.advanceSeconds(1)
    }

    function createHome() {
        const frame = createTemporaryObject(frameComponent, testCase)
        verify(frame !== null)
        const page = findChild(frame, "homePage")
        verify(page !== null)
        return page
    }

    function saveScreen(page, name) {
        if (!TestScreens.enabled())
            return
        const frame = page.parent.parent.parent
        tryVerify(() => findChild(frame, "videoBackground").ready, 5000, "the wallpaper shows")
        tryVerify(() => TestScreens.picturesReady(), 5000, "the application icons show")
        waitForRendering(frame)
        grabImage(frame).save(TestScreens.path(name))
    }

    // findChild() walks the object tree only; list and repeater rows, and a popup's content,
    // hang in the item tree. This looks in both.
    function find(root, name) {
        if (!root)
            return null
        const seen = new Set()
        const queue = [root]
        while (queue.length > 0) {
            const node = queue.shift()
            if (!node || seen.has(node))
                continue
            seen.add(node)
            if (node.objectName === name)
                return node
            const owned = findChild(node, name)
            if (owned)
                return owned
            if (node.contentItem)
                queue.push(node.contentItem)
            const children = node.children
            if (children)
                for (let i = 0; i < children.length; ++i)
                    queue.push(children[i])
        }
        return null
    }

    // A list makes the rows past its first when it lays itself out.
    function laidOut(list) {
        tryVerify(() => !isPolishScheduled(list), 5000, "the list is laid out")
        return list
    }

    // The strip lies below the timer card: the page's column is scrolled to its end, so the
    // cards are on screen for the pointer.
    function card(page, index) {
        const column = find(page, "homeColumn")
        column.contentY = Math.max(0, column.contentHeight - column.height)
        return find(laidOut(find(page, "presetsRow")), "presetCard:" + index)
    }

    function cardNames(page) {
        const names = []
        const row = find(page, "presetsRow")
        for (let i = 0; i < row.count; ++i)
            names.push(find(card(page, i), "presetName").text)
        return names
    }

    function storedNames() {
        return TestPrefs.stringList(presetsKey).map(text => JSON.parse(text).name)
    }

    function typeText(text) {
        for (const ch of text)
            keyClick(ch)
    }

    function openSetup(page) {
        click(find(page, "startSessionButton"))
        const dialog = find(page, "sessionSetupDialog")
        verify(dialog !== null)
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function openEditor(page, opener) {
        click(opener)
        const editor = find(find(page, "presetsStrip"), "sessionSetupDialog")
        verify(editor !== null)
        tryCompare(editor, "opened", true)
        return editor
    }

    function waitForPanel(dialog) {
        tryVerify(() => dialog.showPanel, 5000, "the application lists arrived")
        tryCompare(dialog, "width", 620)
        return laidOut(find(dialog, "setupAppList"))
    }

    function clickApp(dialog, bundleId) {
        const list = laidOut(find(dialog, "setupAppList"))
        const row = find(list, "setupApp:" + bundleId)
        verify(row !== null, bundleId + " is shown")
        click(row, row.width / 2, 18)
        laidOut(list)
    }

    function sectionOf(dialog, bundleId) {
        const list = laidOut(find(dialog, "setupAppList"))
        for (let i = 0; i < list.count; ++i) {
            list.currentIndex = i
            const row = list.currentItem as SetupAppRow
            if (row.bundleId === bundleId)
                return row.section
        }
        return ""
    }

    function test_idleShowsTheSeededPresets() {
        const page = createHome()
        compare(cardNames(page), ["Deep Work", "Pomodoro", "Reading"])
        compare(find(card(page, 0), "presetDuration").text, "90 min")
        compare(find(card(page, 1), "presetDuration").text, "25 min")
        compare(find(card(page, 2), "presetDuration").text, "45 min")
        verify(find(page, "presetCreateNew").visible)
        // Reading the absent list stored the built-ins.
        compare(storedNames(), ["Deep Work", "Pomodoro", "Reading"])
        verify(!find(page, "presetsFade").visible)
        saveScreen(page, "home-idle-presets")
    }

    function test_beginStartsASessionAndEndCancelsIt() {
        const page = createHome()
        const dialog = openSetup(page)
        compare(find(dialog, "setupTitle").text, "Start Deep Session")
        compare(find(dialog, "setupBegin").text, "Begin")
        // No values used yet: 25 minutes, the switch on, nothing chosen.
        verify(find(dialog, "setupLength:25").highlighted)
        verify(find(dialog, "setupSuppress").checked)
        compare(dialog.model.state.selectedApps, [])

        waitForPanel(dialog)
        typeText("Draft the essay")
        click(find(dialog, "setupLength:50"))
        click(find(dialog, "setupSuppress"))
        verify(!dialog.model.state.autoSuppress)
        clickApp(dialog, "slack")
        const menuCalls = TestHost.callCount(menubar, "updateSessionInMenuBar")
        const report = Registry.reportSessions
        click(find(dialog, "setupBegin"))

        const state = Registry.deepSessionController.state
        verify(state.isActive)
        compare(state.durationSeconds, 50 * 60)
        compare(state.intention, "Draft the essay")
        compare(state.focusApps, ["slack"])
        verify(!state.autoSuppressReminders)
        verify(TestHost.callCount(menubar, "updateSessionInMenuBar") > menuCalls)
        tryVerify(() => find(page, "sessionSetupDialog") === null, 5000, "the dialog is gone")
        // The dialog remembers what it started with for its next opening.
        compare(JSON.parse(TestPrefs.string("last_session_preset")),
                { name: "Last Used", durationMinutes: 50, autoSuppress: false, focusApps: ["slack"] })

        tryVerify(() => report.value.length > 0 && report.value[0].status === "active"
                  && report.value[0].intention === "Draft the essay", 10000)
        tryCompare(page, "focusProgress", 1)
        click(find(page, "endSessionButton"))
        verify(!Registry.deepSessionController.state.isActive)
        tryVerify(() => report.value[0].status === "cancelled", 10000, "the row is cancelled")
    }

    function test_blankIntentionStartsWithout() {
        const page = createHome()
        const dialog = openSetup(page)
        typeText("   ")
        click(find(dialog, "setupBegin"))
        const state = Registry.deepSessionController.state
        verify(state.isActive)
        verify(!state.hasIntention)
    }

    function test_customLength_data() {
        return [
            { tag: "3 is refused", before: 25, typed: "3", minutes: 0 },
            { tag: "5 starts", before: 25, typed: "5", minutes: 5 },
            { tag: "emptied keeps the last number", before: 25, typed: "12", clear: true,
              minutes: 12 },
            { tag: "untouched keeps 50", before: 50, typed: "", minutes: 50 },
                        // Each digit is a new number: the last one whose seconds fit 32 bits stays.
            { tag: "past 32-bit seconds is refused", before: 25, typed: "99999999999",
              minutes: 9999999 },
            { tag: "Enter starts", before: 25, typed: "40\r", minutes: 40, viaEnter: true },
        ]
    }

    function test_customLength(data) {
        const page = createHome()
        const dialog = openSetup(page)
        click(find(dialog, "setupLength:" + data.before))
        click(find(dialog, "setupCustom"))
        const field = find(dialog, "setupCustomField")
        verify(field.visible)
        verify(field.activeFocus)
        // No chip is lit while the custom entry is open.
        verify(!find(dialog, "setupLength:" + data.before).highlighted)
        // The hint stays while the field has the focus and nothing is typed.
        const placeholder = find(dialog, "setupCustomPlaceholder")
        verify(placeholder.visible)
        compare(placeholder.text, "Min 5 minutes...")
        for (const ch of data.typed) {
            if (ch === "\r")
                keyClick(Qt.Key_Return)
            else
                keyClick(ch)
        }
        if (data.clear) {
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_Backspace)
            compare(field.text, "")
        }
        if (!data.viaEnter) {
            compare(placeholder.visible, data.typed.length === 0 || data.clear === true)
            // Under 5 minutes "Begin" is off and says why.
            const tooShort = find(dialog, "setupTooShort")
            compare(find(dialog, "setupBegin").enabled, data.minutes > 0)
            compare(tooShort.visible, data.minutes === 0)
            if (data.minutes === 0) {
                compare(tooShort.text, "At least 5 minutes")
                saveScreen(page, "setup-dialog-too-short")
            }
            click(find(dialog, "setupBegin"))
        }
        const state = Registry.deepSessionController.state
        compare(state.isActive, data.minutes > 0)
        if (data.minutes > 0) {
            compare(state.durationSeconds, data.minutes * 60)
        } else {
            // Nothing happens: no message, the dialog stays.
            verify(dialog.opened)
            dialog.close()
        }
    }

    function test_closingTheCustomEntryGoesBackTo25() {
        const page = createHome()
        const dialog = openSetup(page)
        click(find(dialog, "setupLength:90"))
        click(find(dialog, "setupCustom"))
        typeText("70")
        compare(dialog.model.state.selectedMinutes, 70)
        click(find(dialog, "setupCustomClose"))
        verify(find(dialog, "setupCustom").visible)
        verify(find(dialog, "setupLength:25").highlighted)
    }

    function test_escapeClosesLikeCancel() {
        const page = createHome()
        const dialog = openSetup(page)
        click(find(dialog, "setupLength:90"))
        keyClick(Qt.Key_Escape)
        tryVerify(() => find(page, "sessionSetupDialog") === null, 5000, "the dialog is gone")
        verify(!Registry.deepSessionController.state.isActive)
        compare(TestPrefs.string("last_session_preset"), undefined)
    }

    function test_appPanel() {
        const page = createHome()
        const dialog = openSetup(page)
        const list = waitForPanel(dialog)
        verify(!find(dialog, "setupBadge").visible)
        // Running applications come first, then the rest, each in name order.
        compare(sectionOf(dialog, "firefox-esr"), "RUNNING")
        compare(sectionOf(dialog, "org.gnome.Terminal"), "RUNNING")
        compare(sectionOf(dialog, "chromium"), "ALL APPS")

        list.positionViewAtBeginning()
        clickApp(dialog, "firefox-esr")
        clickApp(dialog, "chromium")
        // A chosen running application shows in "SELECTED" only, with its dot.
        compare(sectionOf(dialog, "firefox-esr"), "SELECTED")
        compare(sectionOf(dialog, "chromium"), "SELECTED")
        list.positionViewAtBeginning()
        laidOut(list)
        verify(find(find(dialog, "setupApp:firefox-esr"), "runningDot").visible)
        verify(!find(find(dialog, "setupApp:chromium"), "runningDot").visible)
        compare(find(dialog, "setupBadge").visible, true)
        compare(dialog.model.state.badgeCount, 2)
        compare(dialog.model.state.selectedApps, ["firefox-esr", "chromium"])

        // Letting go and choosing again puts it last.
        clickApp(dialog, "firefox-esr")
        compare(sectionOf(dialog, "firefox-esr"), "RUNNING")
        list.positionViewAtBeginning()
        clickApp(dialog, "firefox-esr")
        compare(dialog.model.state.selectedApps, ["chromium", "firefox-esr"])

        // The icons: a PNG where the index wrote one, the generic tile where it did not.
        list.positionViewAtEnd()
        laidOut(list)
        if (TestScreens.enabled()) {
            const thunderbird = find(dialog, "setupApp:thunderbird")
            verify(thunderbird.iconUrl.toString().endsWith("/app_icons/thunderbird.png"))
            tryVerify(() => find(thunderbird, "appIcon").hasIcon)
        }
        const writer = find(dialog, "setupApp:libreoffice-writer")
        compare(writer.iconUrl.toString(), "")
        verify(!find(writer, "appIcon").hasIcon)
        dialog.model.toggleApp("org.example.Long")
        list.positionViewAtBeginning()
        saveScreen(page, "setup-dialog-apps")

        // The search looks at display names only.
        click(find(dialog, "setupSearch"))
        typeText("code")
        compare(list.count, 1)
        compare(sectionOf(dialog, "code"), "ALL APPS")
        for (let i = 0; i < 4; ++i)
            keyClick(Qt.Key_Backspace)
        // In ids ("org.gnome.Terminal"), in no name.
        typeText("gnome")
        compare(list.count, 0)
        dialog.close()
    }

    function test_playStartsAtOnce() {
        const page = createHome()
        click(find(card(page, 2), "presetPlay"))
        const state = Registry.deepSessionController.state
        verify(state.isActive)
        compare(state.durationSeconds, 45 * 60)
        compare(state.intention, "Reading")
        compare(TestPrefs.integer("last_session_duration"), 45)
    }

    function test_deleteAsksFirst() {
        const page = createHome()
        click(find(card(page, 1), "presetDelete"))
        let dialog = find(page, "presetDeleteDialog")
        verify(dialog !== null)
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Delete \"Pomodoro\"?")
        saveScreen(page, "preset-delete-dialog")
        click(find(dialog, "presetDeleteCancel"))
        tryVerify(() => find(page, "presetDeleteDialog") === null)
        compare(cardNames(page), ["Deep Work", "Pomodoro", "Reading"])

        click(find(card(page, 1), "presetDelete"))
        dialog = find(page, "presetDeleteDialog")
        tryCompare(dialog, "opened", true)
        click(find(dialog, "presetDeleteConfirm"))
        compare(cardNames(page), ["Deep Work", "Reading"])
        compare(storedNames(), ["Deep Work", "Reading"])
        // Colours follow the positions.
        compare(card(page, 1).cardColor, Qt.color("#E65100"))
    }

    function test_deleteOfAPresetGoneMeanwhileRemovesNothingElse() {
        const page = createHome()
        click(find(card(page, 0), "presetDelete"))
        const dialog = find(page, "presetDeleteDialog")
        tryCompare(dialog, "opened", true)
        // The set-up dialog (or another window) changed the list since the strip read it.
        TestPrefs.setStringList(presetsKey, [TestPrefs.stringList(presetsKey)[2]])
        click(find(dialog, "presetDeleteConfirm"))
        compare(storedNames(), ["Reading"])
        compare(cardNames(page), ["Reading"])
    }

    function test_editReplacesInPlace_data() {
        return [
            { tag: "new name", typed: "Sprint", names: ["Deep Work", "Sprint", "Reading"] },
            { tag: "empty name keeps the old", typed: "", names: ["Deep Work", "Pomodoro", "Reading"] },
        ]
    }

    function test_editReplacesInPlace(data) {
        const page = createHome()
        const editor = openEditor(page, find(card(page, 1), "presetEdit"))
        compare(find(editor, "setupTitle").text, "New Preset")
        compare(find(editor, "setupSubtitle").text, "Configure and save a preset.")
        compare(find(editor, "setupBegin").text, "Save Preset")
        // The name field starts empty; the length comes from the preset.
        compare(find(editor, "setupIntention").text, "")
        verify(find(editor, "setupLength:25").highlighted)
        verify(!find(editor, "setupBookmark").visible)
        waitForPanel(editor)
        if (data.tag === "new name")
            saveScreen(page, "preset-editor")
        typeText(data.typed)
        click(find(editor, "setupLength:50"))
        clickApp(editor, "slack")
        click(find(editor, "setupBegin"))
        tryVerify(() => find(page, "sessionSetupDialog") === null, 5000, "the editor closed")

        verify(!Registry.deepSessionController.state.isActive)
        compare(cardNames(page), data.names)
        compare(find(card(page, 1), "presetDuration").text, "50 min")
        const stored = JSON.parse(TestPrefs.stringList(presetsKey)[1])
        compare(stored, { name: data.names[1], durationMinutes: 50, autoSuppress: true,
                          focusApps: ["slack"] })
        // The card shows the application's icon.
        compare(find(card(page, 1), "presetIconGrid").visible, true)
    }

    function test_createNewAppends() {
        const page = createHome()
        card(page, 0)
        const editor = openEditor(page, find(page, "presetCreateNew"))
        compare(find(editor, "setupBegin").text, "Save Preset")
        click(find(editor, "setupLength:90"))
        click(find(editor, "setupBegin"))
        tryVerify(() => find(page, "sessionSetupDialog") === null)
        compare(cardNames(page), ["Deep Work", "Pomodoro", "Reading", "Session"])
        compare(find(card(page, 3), "presetDuration").text, "90 min")
        verify(!Registry.deepSessionController.state.isActive)
    }

    function test_cancelledEditChangesNoPreset() {
        const page = createHome()
        const editor = openEditor(page, find(card(page, 0), "presetEdit"))
        click(find(editor, "setupLength:25"))
        click(find(editor, "setupCancel"))
        tryVerify(() => find(page, "sessionSetupDialog") === null)
        compare(storedNames(), ["Deep Work", "Pomodoro", "Reading"])
        compare(find(card(page, 0), "presetDuration").text, "90 min")
        // The pre-fill keeps the preset opened for editing.
        compare(JSON.parse(TestPrefs.string("last_session_preset")).name, "Deep Work")
    }

    function test_dialogSavesAndDeletesPresetsOfItsOwn() {
        TestPrefs.setStringList(presetsKey, [])
        const page = createHome()
        compare(cardNames(page), [])
        verify(find(page, "presetCreateNew").visible)
        const dialog = openSetup(page)
        verify(!find(dialog, "setupPresetChips").visible)
        verify(find(dialog, "setupBookmark").visible)
        waitForPanel(dialog)
        // Where the form stands before the first preset: its chips take no room of the form's,
        // nor does the bookmark, which goes with the first preset.
        const field = find(dialog, "setupIntention")
        const suppress = find(dialog, "setupSuppress")
        waitUntilStill(field)
        waitUntilStill(suppress)
        const fieldAt = field.mapToItem(null, 0, 0)
        const suppressAt = suppress.mapToItem(null, 0, 0)
        saveScreen(page, "setup-dialog-no-presets")

        click(find(dialog, "setupLength:90"))
        click(find(dialog, "setupBookmark"))
        const save = find(dialog, "savePresetDialog")
        tryCompare(save, "opened", true)
        compare(save.message, "90 min, 0 apps")
        // A blank name saves nothing.
        typeText("  ")
        click(find(save, "savePresetSave"))
        verify(save.opened)
        click(find(save, "savePresetName"))
        typeText("Study")
        keyClick(Qt.Key_Return)
        tryVerify(() => find(dialog, "savePresetDialog") === null)
        compare(storedNames(), ["Study"])
        verify(find(dialog, "setupPresetChips").visible)
        verify(!find(dialog, "setupBookmark").visible)
        waitUntilStill(field)
        compare(field.mapToItem(null, 0, 0), fieldAt)
        waitUntilStill(suppress)
        compare(suppress.mapToItem(null, 0, 0), suppressAt)
        // The chip is as wide as its name asks.
        const chip = find(dialog, "setupPresetChip:0")
        waitUntilStill(chip)
        compare(chip.width, chip.implicitWidth)
        saveScreen(page, "setup-dialog-preset-chips")

        // A chip fills the form; a long press asks to delete it.
        click(find(dialog, "setupLength:25"))
        click(chip)
        compare(dialog.model.state.selectedMinutes, 90)
        press(chip)
        tryVerify(() => find(dialog, "setupPresetDeleteDialog") !== null, 3000)
        mouseRelease(chip)
        const deleting = find(dialog, "setupPresetDeleteDialog")
        tryCompare(deleting, "opened", true)
        compare(deleting.title, "Delete \"Study\"?")
        click(find(deleting, "presetDeleteConfirm"))
        compare(storedNames(), [])
        verify(find(dialog, "setupBookmark").visible)
        waitUntilStill(field)
        compare(field.mapToItem(null, 0, 0), fieldAt)
        dialog.close()
    }

    // A chip asks for the room of its text, whatever room it is given: one that asked for its
    // own width would grow a few pixels a frame in a row that sizes it by what it asks.
    function test_setupChipAsksForTheRoomOfItsText() {
        const free = createTemporaryObject(chipComponent, testCase)
        const squeezed = createTemporaryObject(chipComponent, testCase, { width: 40 })
        waitUntilStill(free)
        waitUntilStill(squeezed)
        verify(free.implicitWidth > 40)
        compare(squeezed.implicitWidth, free.implicitWidth)
        compare(free.width, free.implicitWidth)
    }

    function test_handEditedPresets_data() {
        const many = []
        for (let i = 0; i < 10000; ++i)
            many.push(JSON.stringify({ name: "Preset " + i, durationMinutes: 5 + i % 100 }))
        const megabyteName = "M".repeat(1024 * 1024)
        return [
            { tag: "garbage among good entries",
              stored: ["not json", "{\"name\":\"X\"}", "{\"name\":5}", "[1,2]", "null", "{}",
                       "{\"name\":\"Y\",\"durationMinutes\":90,\"focusApps\":[\"code\",7]}",
                       "{\"durationMinutes\":\"25\"}", "{\"durationMinutes\":2.5}",
                       "{\"name\":\"Z\",\"durationMinutes\":40,\"autoSuppress\":false}",
                       "{\"durationMinutes\":99999999999}"],
              count: 3, first: ["X", "Untitled", "Z"], durations: ["25 min", "25 min", "40 min"] },
            { tag: "ten thousand entries", stored: many, count: 10000,
              first: ["Preset 0", "Preset 1", "Preset 2"], durations: ["5 min", "6 min", "7 min"] },
            { tag: "a megabyte name", stored: [JSON.stringify({ name: megabyteName })], count: 1,
              first: ["M".repeat(120) + "…"], durations: ["25 min"] },
        ]
    }

    function test_handEditedPresets(data) {
        TestPrefs.setStringList(presetsKey, data.stored)
        const page = createHome()
        const row = find(page, "presetsRow")
        compare(row.count, data.count)
        for (let i = 0; i < data.first.length; ++i) {
            compare(find(card(page, i), "presetName").text, data.first[i])
            compare(find(card(page, i), "presetDuration").text, data.durations[i])
        }
        // The page stays usable: the fade says there is more, the end is reachable and a card
        // still answers.
        compare(find(page, "presetsFade").visible, row.contentWidth > row.width)
        row.positionViewAtEnd()
        laidOut(row)
        tryVerify(() => find(page, "presetCreateNew") !== null
                  && find(page, "presetCreateNew").visible)
        row.positionViewAtBeginning()
        laidOut(row)
        click(find(card(page, 0), "presetDelete"))
        const dialog = find(page, "presetDeleteDialog")
        tryCompare(dialog, "opened", true)
        verify(dialog.title.length < 200)
        click(find(dialog, "presetDeleteCancel"))
        // Nothing was written: the stored text is as the hand left it.
        compare(TestPrefs.stringList(presetsKey).length, data.stored.length)
    }
}
