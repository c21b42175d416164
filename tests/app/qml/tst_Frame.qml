import QtQuick
import QtTest
import Pelto

// The app frame over the real registry: the sidebar's selection and navigation, its collapse
// while a session runs and by the host's toggle, the update banner the host's "updateReady"
// brings, and the home page keeping the phone banner's place. Writes
// frame-sidebar-update-banner.png on the xcb run.
ViewTestCase {
    id: testCase
    name: "Frame"
    width: 1280
    height: 800
    when: windowShown
    visible: true

    Component {
        id: frameComponent
        OstrelScaffold {
            width: 1280
            height: 800
        }
    }

    SignalSpy {
        id: navigateSpy
        signalName: "navigate"
    }

    readonly property var routes: ["/home", "/report", "/settings"]

    function cleanup() {
        const sessions = Registry.deepSessionController
        if (sessions.state.isActive)
            sessions.endSession()
        // Lists order sessions by their start: the next case's sessions start after this one's.
        TestClock.advanceSeconds(1)
        Registry.sidebarCollapsed.value = false
        navigateSpy.clear()
    }

    function createFrame(location) {
        const frame = createTemporaryObject(frameComponent, testCase, { location: location })
        verify(frame !== null)
        return frame
    }

    function sidebarItem(frame, route) {
        const item = findChild(frame, "sidebarItem:" + route)
        verify(item !== null, route)
        return item
    }

    function textsUnder(item) {
        let texts = typeof item.text === "string" ? [item.text] : []
        for (let i = 0; i < item.children.length; ++i)
            texts = texts.concat(textsUnder(item.children[i]))
        return texts
    }

    function saveScreen(frame, name) {
        if (!TestScreens.enabled())
            return
        tryVerify(() => findChild(frame, "videoBackground").ready, 5000, "the wallpaper shows")
        tryVerify(() => TestScreens.picturesReady(), 5000, "the application icons show")
        // No hover tint from an earlier case's pointer.
        mouseMove(frame, frame.width - 10, frame.height - 10)
        waitForRendering(frame)
        grabImage(frame).save(TestScreens.path(name))
    }

    function topOf(page, name) {
        return findChild(page, name).mapToItem(page, 0, 0).y
    }

    // The page's first frame comes before the backend said whether a phone is linked: the banner
    // arrives later, in the place the page kept for it as the last answer had it, and the timer
    // card and the presets below it stay where they were drawn first.
    function test_bannerKeepsItsPlace_data() {
        return [
            { tag: "expected and wanted", expected: true, wanted: true },
            { tag: "neither expected nor wanted", expected: false, wanted: false },
        ]
    }

    function test_bannerKeepsItsPlace(data) {
        const page = findChild(createFrame("/home"), "homePage")
        const banner = findChild(page, "phoneBanner")
        verify(!banner.closed)
        // The real answer first, so that it cannot arrive in the middle of the case.
        tryVerify(() => banner.answered, 10000, "the linked devices are known")
        // As on the first frame: no answer yet, the last one as in the row.
        banner.answered = false
        banner.wanted = false
        banner.controller.remember(data.expected)
        compare(banner.visible, false)
        waitForRendering(page)
        const card = topOf(page, "timerCard")
        const presets = topOf(page, "presetsSlot")

        banner.wanted = data.wanted
        banner.answered = true
        compare(banner.visible, data.wanted)
        compare(banner.controller.state.expected, data.wanted)
        waitForRendering(page)
        compare(topOf(page, "timerCard"), card)
        compare(topOf(page, "presetsSlot"), presets)
        // The settled page looks as it did before the place was kept: under the header the
        // column's spacing, and the banner with its spacing when it shows.
        const header = findChild(page, "homeHeader")
        compare(card - topOf(page, "homeHeader") - header.height, data.wanted ? 20 + 52 + 20 : 20)
        banner.controller.remember(true)
    }

    function test_selection_data() {
        return [
            { tag: "home", location: "/home", selected: "/home", page: "homePage" },
            { tag: "journey", location: "/report", selected: "/report", page: "reportPage" },
            { tag: "settings", location: "/settings", selected: "/settings", page: "settingsPage" },
            { tag: "dashboard selects none", location: "/dashboard", selected: "", page: "dashboardPage" },
            { tag: "only exact text", location: "/home/", selected: "", page: "placeholderPage" },
        ]
    }

    function test_selection(data) {
        const frame = createFrame(data.location)
        for (const route of routes)
            compare(sidebarItem(frame, route).selected, route === data.selected, route)
        compare(findChild(frame, "framePage").item.objectName, data.page)
        // Expanded, every destination shows its label and no label floats.
        compare(sidebarItem(frame, "/report").label, "Your Journey")
    }

    function test_selectionFollowsTheLocation() {
        const frame = createFrame("/home")
        frame.location = "/settings"
        verify(sidebarItem(frame, "/settings").selected)
        verify(!sidebarItem(frame, "/home").selected)
        compare(findChild(frame, "framePage").item.objectName, "settingsPage")
    }

    function test_tapNavigates_data() {
        return [
            { tag: "another destination", route: "/report" },
            { tag: "the selected one again", route: "/home" },
            { tag: "settings", route: "/settings" },
        ]
    }

    function test_tapNavigates(data) {
        const frame = createFrame("/home")
        navigateSpy.target = frame
        const item = sidebarItem(frame, data.route)
        // Expanded, hovering tints the item and floats no label.
        hover(item)
        verify(item.hovered)
        compare(findChild(item, "sidebarFloatingLabel").visible, false)
        click(item)
        compare(navigateSpy.count, 1)
        compare(navigateSpy.signalArguments[0][0], data.route)
        // The frame goes nowhere by itself: the router does.
        compare(frame.location, "/home")
    }

    function test_profileAndBranding() {
        const frame = createFrame("/home")
        verify(findChild(frame, "sidebarBranding") !== null)
        compare(findChild(frame, "sidebarProfileName").text, "Ana")
        compare(findChild(frame, "sidebarAvatar").seed, "Ana")
        // The version is shown in Settings, not a second time in the sidebar.
        verify(Registry.appVersion.length > 0)
        verify(!textsUnder(findChild(frame, "ostrelSidebar")).includes(Registry.appVersion))
    }

    function test_sessionCollapsesTheSidebar() {
        const frame = createFrame("/home")
        const panel = findChild(frame, "sidebarPanel")
        compare(panel.width, 236)

        Registry.deepSessionController.startSession(25, true, [], null)
        verify(frame.collapsed)
        // The width animates there rather than jumping.
        verify(panel.width > 72)
        tryCompare(panel, "width", 72)
        compare(findChild(frame, "sidebarBranding"), null)
        compare(findChild(frame, "sidebarProfile"), null)
        compare(findChild(frame, "updateBanner"), null)
        verify(findChild(frame, "sidebarLogo") !== null)
        verify(sidebarItem(frame, "/home").selected)
        compare(findChild(frame, "sidebarItemLabel").visible, false)

        // A toggle during the session is stored and shows once it ends.
        verify(TestHost.callApp("com.ostrel/sidebar", "toggle"))
        compare(Registry.sidebarCollapsed.value, true)
        Registry.deepSessionController.endSession()
        verify(frame.collapsed)
        compare(panel.width, 72)

        verify(TestHost.callApp("com.ostrel/sidebar", "toggle"))
        verify(!frame.collapsed)
        tryCompare(panel, "width", 236)
        verify(findChild(frame, "sidebarBranding") !== null)
    }

    function test_sessionEndWidensTheSidebarAgain() {
        const frame = createFrame("/home")
        const panel = findChild(frame, "sidebarPanel")
        Registry.deepSessionController.startSession(25, true, [], null)
        tryCompare(panel, "width", 72)
        Registry.deepSessionController.endSession()
        tryCompare(panel, "width", 236)
    }

    function test_collapsedItemFloatsItsLabel() {
        Registry.sidebarCollapsed.value = true
        const frame = createFrame("/home")
        const panel = findChild(frame, "sidebarPanel")
        tryCompare(panel, "width", 72)
        const item = sidebarItem(frame, "/report")
        const label = findChild(item, "sidebarFloatingLabel")
        compare(label.visible, false)
        hover(item)
        tryCompare(label, "visible", true)
        // Beside the rail, not cut by it.
        const at = label.contentItem.mapToItem(frame, 0, 0)
        verify(at.x >= panel.width - 8, "x " + at.x)
        mouseMove(frame, 700, 400)
        tryCompare(label, "visible", false)
    }

    // The update controller lives for the run, so its whole story is one case: hidden until the
    // host reports an update, only while expanded, restart asks the host, and a dismissal holds
    // for the rest of the run even against a newer update.
    function test_updateBanner() {
        const frame = createFrame("/home")
        const banner = findChild(frame, "updateBanner")
        compare(banner.visible, false)
        compare(banner.height, 0)

        verify(TestHost.callApp("com.pelto/updater", "updateReady", '{"version": "2.4.0"}'))
        tryCompare(banner, "visible", true)
        verify(banner.height > 0)
        compare(Registry.updateController.state.newVersion, "2.4.0")
        saveScreen(frame, "frame-sidebar-update-banner")

        Registry.sidebarCollapsed.value = true
        tryVerify(() => findChild(frame, "updateBanner") === null)
        Registry.sidebarCollapsed.value = false
        // The rail widens over 300 ms; a click during it may land beside the link.
        tryCompare(findChild(frame, "sidebarPanel"), "width", 236)
        const shownAgain = findChild(frame, "updateBanner")
        verify(shownAgain !== null)
        verify(shownAgain.visible)

        const restarts = TestHost.callCount("com.pelto/updater", "restartAndUpdate")
        click(findChild(frame, "updateRestartLink"))
        tryVerify(() => TestHost.callCount("com.pelto/updater", "restartAndUpdate") === restarts + 1)

        click(findChild(frame, "updateDismiss"))
        compare(shownAgain.visible, false)
        verify(TestHost.callApp("com.pelto/updater", "updateReady", '{"version": "2.5.0"}'))
        compare(Registry.updateController.state.newVersion, "2.5.0")
        compare(shownAgain.visible, false)
    }
}
