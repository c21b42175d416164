import QtQuick
import QtQuick.Controls
import QtTest
import Pelto

// The onboarding flow on the real registry: the signed-in test user has not finished
// onboarding, time moves only through the fake clock, and "starting" the agent is only counted
// (TestAgent). Each case leaves onboarding as it found it: back on the welcome screen, with no
// trust flag and no consent.
ViewTestCase {
    id: testCase
    name: "OnboardingFlow"
    width: 1280
    height: 800
    // The screens are clicked and photographed, so they must be shown.
    visible: true
    when: windowShown

    readonly property OnboardingController onboarding: Registry.onboardingController

    Component {
        id: appComponent
        OstrelApp {}
    }

    Component {
        id: flowComponent
        OnboardingFlow {}
    }

    Component {
        id: planComponent
        PlanReadyScreen {}
    }

    Component {
        id: completedSpy
        SignalSpy { signalName: "completed" }
    }

    function init() {
        compare(onboarding.state.stepIndex, Onboarding.Welcome)
    }

    function cleanup() {
        // A completion's profile upload finishes before the next case (or the run) starts, and
        // so does the profile's fetch that an upload sets off.
        tryCompare(onboarding, "pendingProfileSyncs", 0, 20000)
        tryCompare(Registry.userProfile, "loading", false, 20000)
        onboarding.resetOnboarding()
        TestAgent.revokeTrust()
    }

    // The screen the card shows, once the cross-fade to it is over.
    function settledScreen(flow: Item): Item {
        const switcher = findChild(flow, "stepSwitcher")
        tryCompare(switcher, "busy", false)
        return switcher.currentItem
    }

    function expectScreen(flow: Item, objectName: string): Item {
        const screen = settledScreen(flow)
        compare(screen.objectName, objectName)
        return screen
    }

    // The xcb run renders blur and shadows; it leaves a picture of each screen.
    function shoot(item: Item, fileName: string) {
        if (!TestScreens.enabled())
            return
        waitForRendering(item)
        const image = grabImage(item)
        // Throws when the file cannot be written.
        image.save(TestScreens.path("onboarding-" + fileName))
    }

    // Every text shown under `item`, as a person reads it.
    function shownTexts(item: Item): var {
        let texts = []
        if (item.visible === false)
            return texts
        if (typeof item.text === "string" && item.text.length > 0)
            texts.push(item.text)
        for (let i = 0; i < item.children.length; ++i)
            texts = texts.concat(shownTexts(item.children[i]))
        return texts
    }

    // Walks the controller (not the screens) onto `step`.
    function walkTo(step: int) {
        if (step > Onboarding.Welcome)
            onboarding.nextStep()
        if (step > Onboarding.EnterName)
            onboarding.setDisplayName("Ana")
        if (step > Onboarding.FocusProfile)
            onboarding.answerFocusProfile(1, 2)
        if (step > Onboarding.Calculating)
            onboarding.nextStep()
        if (step > Onboarding.Permission)
            onboarding.nextStep()
        compare(onboarding.state.stepIndex, step)
    }

    function test_walkThroughToHome() {
        const root = createTemporaryObject(appComponent, testCase, { width: 1280, height: 800 })
        tryCompare(Registry.router, "location", "/onboarding")
        const page = findChild(root, "routePage")
        tryVerify(() => page.item !== null && page.item.objectName === "onboardingFlow")
        const flow = page.item

        // The wallpaper lies under a veil of 0.85 times the dark overlay setting.
        fuzzyCompare(findChild(flow, "veil").opacity, 0.85 * Registry.videoBgOverlayDark.value,
                     1e-6)
        verify(findChild(flow, "videoBackground") !== null)

        // Welcome: a double click moves on one step only.
        let screen = expectScreen(flow, "welcomeScreen")
        shoot(root, "1-welcome")
        doubleClick(findChild(screen, "getStartedButton"))
        compare(onboarding.state.stepIndex, Onboarding.EnterName)

        // Name: the field has the focus; blanks go nowhere, the name goes on trimmed.
        screen = expectScreen(flow, "enterNameScreen")
        const field = findChild(screen, "nameField")
        tryVerify(() => field.activeFocus)
        field.text = "   "
        keyClick(Qt.Key_Return)
        click(findChild(screen, "continueButton"))
        compare(onboarding.state.stepIndex, Onboarding.EnterName)
        verify(field.activeFocus)
        // The test user's own name, so that the profile upload leaves the account as it was.
        field.text = "  Ana "
        shoot(root, "2-name")
        keyClick(Qt.Key_Return)
        compare(onboarding.state.stepIndex, Onboarding.FocusProfile)
        compare(onboarding.state.displayName, "Ana")

        // Profile: "Continue" waits for both answers.
        screen = expectScreen(flow, "focusProfileScreen")
        const next = findChild(screen, "continueButton")
        verify(!next.enabled)
        shoot(root, "3-profile")
        click(next)
        compare(onboarding.state.stepIndex, Onboarding.FocusProfile)
        click(findChild(screen, "distractionChip3"))
        verify(!next.enabled)
        click(findChild(screen, "goalChip2"))
        verify(next.enabled)
        shoot(root, "4-profile-chosen")
        click(next)
        compare(onboarding.state.stepIndex, Onboarding.Calculating)
        compare(onboarding.state.distraction, 3)
        compare(onboarding.state.goalIndex, 2)

        // Calculating: 2.5 s on the clock, then the permission step, once.
        screen = expectScreen(flow, "calculatingScreen")
        TestClock.advanceMilliseconds(1250)
        verify(screen.progress > 0.4 && screen.progress < 0.6, screen.progress)
        shoot(root, "5-calculating")
        TestClock.advanceMilliseconds(1249)
        compare(onboarding.state.stepIndex, Onboarding.Calculating)
        TestClock.advanceMilliseconds(1)
        compare(onboarding.state.stepIndex, Onboarding.Permission)
        TestClock.advanceSeconds(10)
        compare(onboarding.state.stepIndex, Onboarding.Permission)

        // Permission: the button starts the agent; its trust shows "Enabled", then the plan.
        screen = expectScreen(flow, "permissionScreen")
        verify(findChild(screen, "openSettingsButton").visible)
        verify(!findChild(screen, "enabledStrip").visible)
        verify(findChild(screen, "toggleHint").visible)
        // The button does here what it says: no system settings open on this desktop.
        compare(findChild(screen, "permissionTitle").text, "Allow activity tracking")
        compare(findChild(screen, "openSettingsButton").text, "Enable Tracking")
        for (const shown of shownTexts(screen))
            verify(!/System Settings|Accessibility|menu bar/i.test(shown), shown)
        shoot(root, "6-permission")
        const loadsBefore = TestAgent.loads
        click(findChild(screen, "openSettingsButton"))
        tryCompare(TestAgent, "loads", loadsBefore + 1)
        TestAgent.grantTrust()
        TestClock.advanceSeconds(2)
        verify(onboarding.state.hasPermission)
        verify(findChild(screen, "enabledStrip").visible)
        verify(findChild(screen, "permissionContinueButton").visible)
        verify(!findChild(screen, "openSettingsButton").visible)
        verify(!findChild(screen, "toggleHint").visible)
        const toggle = findChild(screen, "mockToggle")
        verify(toggle.on)
        // The picture waits for the switch's slide.
        const knob = findChild(toggle, "toggleKnob")
        tryCompare(knob, "x", toggle.width - knob.width - 2)
        shoot(root, "7-permission-enabled")
        TestClock.advanceMilliseconds(1199)
        compare(onboarding.state.stepIndex, Onboarding.Permission)
        TestClock.advanceMilliseconds(1)
        compare(onboarding.state.stepIndex, Onboarding.PlanReady)

        // The plan, then home.
        screen = expectScreen(flow, "planReadyScreen")
        compare(findChild(screen, "dailyGoalLine").text, "Daily goal: 2 hours / day")
        shoot(root, "8-plan-ready")
        click(findChild(screen, "startButton"))
        verify(onboarding.state.hasCompletedOnboarding)
        tryCompare(Registry.router, "location", "/home")
        tryVerify(() => page.item !== null && page.item.objectName !== "onboardingFlow")
    }

    // However often "Start My First Session" is pressed, the flow says it is done once.
    function test_completionFiresOnce() {
        walkTo(Onboarding.PlanReady)
        const flow = createTemporaryObject(flowComponent, testCase, { width: 1280, height: 800 })
        const spy = createTemporaryObject(completedSpy, testCase, { target: flow })
        const screen = expectScreen(flow, "planReadyScreen")
        const start = findChild(screen, "startButton")
        doubleClick(start)
        click(start)
        onboarding.completeOnboarding()
        tryCompare(spy, "count", 1)
        // A second completion would be queued behind the first.
        wait(0)
        compare(spy.count, 1)
        expectScreen(flow, "completeScreen")
    }

    // Shown for an installation that is already done: empty, and done once.
    function test_alreadyCompleteLeavesAtOnce() {
        walkTo(Onboarding.PlanReady)
        onboarding.completeOnboarding()
        const flow = createTemporaryObject(flowComponent, testCase, { width: 1280, height: 800 })
        const spy = createTemporaryObject(completedSpy, testCase, { target: flow })
        tryCompare(spy, "count", 1)
        expectScreen(flow, "completeScreen")
    }

    // The calculating screen built twice (the flow rebuilt while the pause runs): the flow moves
    // on to the permission step once, not past it.
    function test_rebuiltCalculatingScreenAdvancesOnce() {
        walkTo(Onboarding.Calculating)
        const first = createTemporaryObject(flowComponent, testCase, { width: 1280, height: 800 })
        expectScreen(first, "calculatingScreen")
        TestClock.advanceSeconds(1)
        const second = createTemporaryObject(flowComponent, testCase, { width: 1280, height: 800 })
        expectScreen(second, "calculatingScreen")
        TestClock.advanceMilliseconds(1500)
        compare(onboarding.state.stepIndex, Onboarding.Permission)
        TestClock.advanceSeconds(5)
        compare(onboarding.state.stepIndex, Onboarding.Permission)
    }

    // A long name stays inside its field; the picture shows how it scrolls.
    function test_longName() {
        walkTo(Onboarding.EnterName)
        const flow = createTemporaryObject(flowComponent, testCase, { width: 1280, height: 800 })
        const screen = expectScreen(flow, "enterNameScreen")
        const field = findChild(screen, "nameField")
        const name = "Maximiliana Alexandra Wolkenstein-Trostburg von Lindqvistson"
        field.text = name
        compare(field.text.length, 60)
        const card = findChild(flow, "onboardingCard")
        const topLeft = field.mapToItem(card, 0, 0)
        verify(topLeft.x >= 0 && topLeft.x + field.width <= card.width)
        shoot(flow, "2-name-long")
        click(findChild(screen, "continueButton"))
        compare(onboarding.state.displayName, field.text.trim())
    }

    function test_planGoalText_data() {
        return [
            { tag: "none", goalIndex: -1, text: "2 hours / day" },
            { tag: "30 min", goalIndex: 0, text: "30 min / day" },
            { tag: "1 hour", goalIndex: 1, text: "1 hour / day" },
            { tag: "2 hours", goalIndex: 2, text: "2 hours / day" },
            { tag: "3 hours", goalIndex: 3, text: "3 hours / day" },
            { tag: "4+ hours", goalIndex: 4, text: "4+ hours / day" },
            { tag: "out of range", goalIndex: 7, text: "2 hours / day" }
        ]
    }

    // The header and the "Daily Goal" card say the same; an unknown answer reads as 2 hours.
    function test_planGoalText(data) {
        const plan = createTemporaryObject(planComponent, testCase,
                                           { width: 700, height: 420, goalIndex: data.goalIndex })
        compare(findChild(plan, "dailyGoalLine").text, "Daily goal: " + data.text)
        const card = findChild(plan, "dailyGoalCard")
        compare(findChild(card, "featureSubtitle").text, data.text)
    }

    // Only "2 hours" is marked popular.
    function test_popularBadge() {
        walkTo(Onboarding.FocusProfile)
        const flow = createTemporaryObject(flowComponent, testCase, { width: 1280, height: 800 })
        const screen = expectScreen(flow, "focusProfileScreen")
        for (let i = 0; i < 5; ++i) {
            const badge = findChild(findChild(screen, "goalChip" + i), "popularBadge")
            compare(badge.visible, i === 2, "goal " + i)
        }
        for (let j = 0; j < 6; ++j)
            verify(!findChild(findChild(screen, "distractionChip" + j), "popularBadge").visible)
    }

    // The bolder label of a selected chip has its room already: no chip moves or changes size.
    function test_selectingAChipMovesNothing_data() {
        return [
            { tag: "first distraction", chip: "distractionChip0" },
            { tag: "long distraction", chip: "distractionChip1" },
            { tag: "popular goal", chip: "goalChip2" },
            { tag: "last goal", chip: "goalChip4" },
        ]
    }

    function test_selectingAChipMovesNothing(data) {
        walkTo(Onboarding.FocusProfile)
        const flow = createTemporaryObject(flowComponent, testCase, { width: 1280, height: 800 })
        const screen = expectScreen(flow, "focusProfileScreen")
        const names = []
        for (let i = 0; i < 6; ++i)
            names.push("distractionChip" + i)
        for (let j = 0; j < 5; ++j)
            names.push("goalChip" + j)
        const geometry = () => names.map(name => {
            const chip = findChild(screen, name)
            return [chip.x, chip.y, chip.width, chip.height].join(",")
        })
        // The flows wrap once the card has its width.
        waitForRendering(flow)
        const before = geometry()
        const chip = findChild(screen, data.chip)
        click(chip)
        verify(chip.selected)
        compare(findChild(chip, "chipLabel").font.weight, Font.DemiBold)
        waitForRendering(screen)
        compare(geometry(), before)
    }

    // A logo that cannot be loaded leaves the sparkle in its place.
    function test_logoFallback() {
        const plan = createTemporaryObject(planComponent, testCase, {
            width: 700, height: 420, logoSource: "file:///nonexistent/logo.png"
        })
        const fallback = findChild(plan, "logoFallback")
        tryVerify(() => fallback.visible)
    }
}
