import QtQuick
import QtTest
import Pelto

TestCase {
    id: testCase
    name: "OstrelApp"
    width: 800
    height: 600
    when: windowShown

    Component {
        id: rootComponent
        OstrelApp {}
    }

    function createRoot() {
        const root = createTemporaryObject(rootComponent, testCase, { width: 800, height: 600 })
        verify(root !== null)
        return root
    }

    function pageOf(root) {
        const page = findChild(root, "routePage")
        verify(page !== null)
        return page
    }

    // Relative luminance, enough to tell a dark colour from a light one.
    function luminance(c) {
        return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b
    }

    function test_windowTitleThemeAndLocale() {
        const root = createRoot()
        compare(root.objectName, "ostrelApp")
        compare(root.title, "Pelto")
        // Dark whatever the desktop's appearance: light text on dark surfaces.
        verify(luminance(root.palette.window) < 0.15, "window " + root.palette.window)
        verify(luminance(root.palette.base) < 0.15, "base " + root.palette.base)
        verify(luminance(root.palette.windowText) > 0.8, "text " + root.palette.windowText)
        verify(luminance(root.palette.text) > 0.8, "text " + root.palette.text)
        // A page's controls inherit the root's palette.
        const page = pageOf(root)
        tryVerify(() => page.item !== null)
        compare(page.item.palette.window, root.palette.window)
        compare(Qt.locale().name, "en_US")
        compare(Qt.uiLanguage, "en_US")
    }

    // The test user is signed in and has not finished onboarding, so the router allows only
    // the onboarding flow; every other location comes back to it.
    function test_routerChoosesThePage() {
        const root = createRoot()
        const router = Registry.router
        tryCompare(router, "location", "/onboarding")
        const page = pageOf(root)
        tryVerify(() => page.item !== null)
        compare(page.item.objectName, "onboardingFlow")
        router.go("/settings")
        compare(router.location, "/onboarding")
        waitForRendering(root)
    }

    // Completing onboarding leads into the frame; moving between framed pages keeps the one
    // frame and shows the new page at once; going back to onboarding fades the flow in.
    function test_framedPagesChangeWithoutTransition() {
        const root = createRoot()
        const router = Registry.router
        const onboarding = Registry.onboardingController
        const page = pageOf(root)
        tryCompare(router, "location", "/onboarding")
        onboarding.completeOnboarding()
        tryCompare(router, "location", "/home")
        compare(page.item.objectName, "ostrelScaffold")
        compare(page.item.location, "/home")
        verify(!root.pageTransitionRunning)
        compare(page.opacity, 1)

        const frame = page.item
        router.go("/report")
        compare(page.item, frame)
        compare(frame.location, "/report")
        verify(!root.pageTransitionRunning)
        router.go("/onboarding")
        compare(router.location, "/home")

        onboarding.resetOnboarding()
        tryCompare(router, "location", "/onboarding")
        compare(page.item.objectName, "onboardingFlow")
        verify(root.pageTransitionRunning)
        tryCompare(page, "opacity", 1)
    }

    // A new display name changes the signed-in user's record, not who is signed in: the page
    // the name was saved on stays.
    function test_savingTheNameKeepsThePage() {
        const root = createRoot()
        const router = Registry.router
        const onboarding = Registry.onboardingController
        tryCompare(router, "location", "/onboarding")
        onboarding.completeOnboarding()
        tryCompare(router, "location", "/home")
        router.go("/settings")
        compare(router.location, "/settings")

        Registry.settingsController.saveDisplayName("Ada")
        tryVerify(() => Registry.userProfile.value.display_name === "Ada", 10000, "saved")
        compare(router.location, "/settings")
        compare(pageOf(root).item.location, "/settings")

        Registry.settingsController.saveDisplayName("Ana")
        tryVerify(() => Registry.userProfile.value.display_name === "Ana", 10000, "put back")
        compare(router.location, "/settings")
        TestPrefs.remove("user_name")
        onboarding.resetOnboarding()
        tryCompare(router, "location", "/onboarding")
    }

    // "Open dashboard" in the tray popover: the host raises the window, the App shows the page.
    function test_popoverOpensTheDashboard() {
        const root = createRoot()
        const router = Registry.router
        const onboarding = Registry.onboardingController
        tryCompare(router, "location", "/onboarding")
        // Before onboarding is done the rules keep the flow.
        TestHost.emitEvent("com.ostrel/menubar_events", '"openDashboard"')
        compare(router.location, "/onboarding")

        onboarding.completeOnboarding()
        tryCompare(router, "location", "/home")
        TestHost.emitEvent("com.ostrel/menubar_events", '"openDashboard"')
        tryCompare(router, "location", "/dashboard")
        const page = pageOf(root)
        compare(page.item.location, "/dashboard")
        tryVerify(() => findChild(page.item, "dashboardPage") !== null, 5000, "the dashboard shows")

        onboarding.resetOnboarding()
        tryCompare(router, "location", "/onboarding")
    }
}
