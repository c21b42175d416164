import QtQuick
import QtTest
import Pelto

// The home page inside the frame over the real registry: idle, today's focus against the goal;
// in a session, the focus card with the rolling elapsed time and "End Session". Writes
// frame-home-idle.png and frame-home-session.png on the xcb run.
ViewTestCase {
    id: testCase
    name: "Home"
    width: 1280
    height: 800
    when: windowShown
    visible: true

    Component {
        id: frameComponent
        OstrelScaffold {
            width: 1280
            height: 800
            location: "/home"
        }
    }

    SignalSpy {
        id: startSpy
        signalName: "startSessionRequested"
    }

    function cleanup() {
        const sessions = Registry.deepSessionController
        if (sessions.state.isActive)
            sessions.endSession()
        // Lists order sessions by their start: the next case's sessions start after this one's.
        TestClock.advanceSeconds(1)
        startSpy.clear()
    }

    function createHome() {
        const frame = createTemporaryObject(frameComponent, testCase)
        verify(frame !== null)
        const page = findChild(frame, "homePage")
        verify(page !== null)
        return page
    }

    function frameOf(page) {
        return page.parent.parent.parent
    }

    function saveScreen(page, name) {
        if (!TestScreens.enabled())
            return
        const frame = frameOf(page)
        tryVerify(() => findChild(frame, "videoBackground").ready, 5000, "the wallpaper shows")
        tryVerify(() => TestScreens.picturesReady(), 5000, "the application icons show")
        // No hover tint from an earlier case's pointer.
        mouseMove(frame, frame.width - 10, frame.height - 10)
        waitForRendering(frame)
        grabImage(frame).save(TestScreens.path(name))
    }

    // Runs first (test functions run by name): no deep work yet in this run.
    function test_idle() {
        const page = createHome()
        compare(findChild(page, "homeName").text, "Ana")
        verify(findChild(page, "homeGreeting").text.length > 0)
        compare(findChild(page, "todayTime").text, "0:00")
        compare(findChild(page, "goalLine").text, "of your 20 min goal")
        compare(findChild(page, "todayGauge").progress, 0)
        verify(findChild(page, "startSessionButton").visible)
        compare(findChild(page, "focusCard").visible, false)
        verify(findChild(page, "presetsSlot") !== null)
        saveScreen(page, "frame-home-idle")
    }

    function test_goalPicker_data() {
        return [
            { tag: "set goal", index: 5, label: "30 min", confirm: true, goal: 30 },
            { tag: "cancel keeps the goal", index: 7, label: "40 min", confirm: false, goal: 20 },
            { tag: "untouched wheel keeps it", index: -1, label: "20 min", confirm: true, goal: 20 },
        ]
    }

    function test_goalPicker(data) {
        const page = createHome()
        compare(Registry.dailyGoalMinutes.value, 20)
        click(findChild(page, "goalPickerButton"))
        const dialog = findChild(page, "goalPickerDialog")
        verify(dialog !== null)
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Daily Goal")
        const wheel = findChild(dialog, "goalPickerWheel")
        compare(wheel.currentIndex, 3)
        compare(findChild(dialog, "goalPickerLabel").text, "20 min")
        if (data.index >= 0)
            wheel.currentIndex = data.index
        compare(findChild(dialog, "goalPickerLabel").text, data.label)
        if (data.confirm)
            click(findChild(dialog, "goalPickerSet"))
        else
            dialog.close()
        compare(Registry.dailyGoalMinutes.value, data.goal)
        compare(findChild(page, "goalLine").text, "of your " + data.goal + " min goal")

        // Back to the default for the cases after this one.
        if (data.goal !== 20) {
            tryVerify(() => findChild(page, "goalPickerDialog") === null)
            click(findChild(page, "goalPickerButton"))
            const again = findChild(page, "goalPickerDialog")
            tryCompare(again, "opened", true)
            compare(findChild(again, "goalPickerWheel").currentIndex, 5)
            findChild(again, "goalPickerWheel").currentIndex = 3
            click(findChild(again, "goalPickerSet"))
            compare(Registry.dailyGoalMinutes.value, 20)
        }
    }

    // Runs after the idle screen, which shows the banner.
    function test_phoneBanner() {
        const page = createHome()
        const banner = findChild(page, "phoneBanner")
        tryVerify(() => banner.visible, 10000, "no phone is linked")
        click(findChild(banner, "phoneBannerClose"))
        verify(!banner.visible)
        compare(banner.height, 0)
        // The dismissal is stored: the next page does not show it either.
        const next = createHome()
        verify(!findChild(next, "phoneBanner").visible)
    }

    function test_pageStartsTracking() {
        createHome()
        verify(Registry.homeController !== null)
        tryVerify(() => Registry.trackingService.state.isTracking, 5000)
    }

    function test_startSessionIsHandedOn() {
        const page = createHome()
        startSpy.target = page
        click(findChild(page, "startSessionButton"))
        compare(startSpy.count, 1)
        // Opening the set-up dialog is the handler's; the button starts nothing itself.
        verify(!Registry.deepSessionController.state.isActive)
    }

    function test_sessionTitle_data() {
        return [
            { tag: "no intention", intention: null, title: "Deep Session" },
            { tag: "empty intention", intention: "", title: "Deep Session" },
            { tag: "intention", intention: "Write the report", title: "Write the report" },
        ]
    }

    function test_sessionTitle(data) {
        const page = createHome()
        Registry.deepSessionController.startSession(25, true, [], data.intention)
        tryCompare(findChild(page, "focusCard"), "visible", true)
        compare(findChild(page, "sessionTitle").text, data.title)
    }

    function test_session() {
        const page = createHome()
        const sessions = Registry.deepSessionController
        sessions.startSession(25, true, [], null)
        tryCompare(page, "focusProgress", 1)
        const card = findChild(page, "focusCard")
        verify(card.visible)
        compare(findChild(page, "homeColumn").visible, false)
        compare(findChild(page, "sessionTime").text, "00:00")
        compare(findChild(page, "sessionGauge").progress, 0)
        verify(findChild(page, "focusedBadge").visible)

        TestClock.advanceSeconds(750)
        const time = findChild(page, "sessionTime")
        compare(time.text, "12:30")
        tryCompare(time, "activeRolls", 0)
        compare(findChild(page, "sessionGauge").progress, 0.5)
        compare(findChild(page, "sessionGauge").progressColor, OstrelColorsX.colors.accent)
        tryCompare(findChild(frameOf(page), "sidebarPanel"), "width", 72)
        saveScreen(page, "frame-home-session")

        // One second on, only the last digit rolls.
        TestClock.advanceSeconds(1)
        compare(time.text, "12:31")
        compare(time.activeRolls, 1)

        click(findChild(page, "endSessionButton"))
        verify(!sessions.state.isActive)
        tryCompare(page, "focusProgress", 0)
        compare(card.visible, false)
        verify(findChild(page, "homeColumn").visible)
    }

    function test_pageBuiltDuringASessionShowsTheFocusCard() {
        Registry.deepSessionController.startSession(25, true, [], null)
        const page = createHome()
        tryCompare(page, "focusProgress", 1)
        verify(findChild(page, "focusCard").visible)
    }

    // Runs last (by name), as it adds an hour of deep work to today. The greeting of the open
    // page follows the session and today's minutes: what a page opened now would say.
    function test_todaysMinutesRenewTheGreeting() {
        const page = createHome()
        const greeting = findChild(page, "homeGreeting")
        const sessions = Registry.deepSessionController
        compare(greeting.text, Registry.homeGreeting())
        verify(Registry.todayDeepWorkSeconds.value < 3600)

        sessions.startSession(61, true, [], null)
        verify(["Locked in.", "Deep work mode.", "In the zone.", "Focus on."]
               .indexOf(greeting.text) >= 0, greeting.text)

        TestClock.advanceSeconds(61 * 60)
        tryVerify(() => !sessions.state.isActive, 5000, "the session ends at its planned time")
        tryVerify(() => Registry.todayDeepWorkSeconds.value >= 3600, 30000, "an hour today")
        const minutes = Math.floor(Registry.todayDeepWorkSeconds.value / 60)
        verify([minutes + "min deep today. Keep stacking.", "Solid grind today.",
                minutes + "min focused. Not bad."].indexOf(greeting.text) >= 0, greeting.text)
        compare(greeting.text, Registry.homeGreeting())
    }
}
