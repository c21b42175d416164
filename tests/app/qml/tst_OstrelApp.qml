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

    // The test user is signed in and has not finished onboarding, so the router allows only
    // the onboarding flow; every other location comes back to it.
    function test_routerChoosesThePage() {
        const root = createTemporaryObject(rootComponent, testCase, { width: 800, height: 600 })
        verify(root !== null)
        compare(root.objectName, "ostrelApp")
        const router = Registry.router
        tryCompare(router, "location", "/onboarding")
        const page = findChild(root, "routePage")
        verify(page !== null)
        tryVerify(() => page.item !== null)
        compare(page.item.objectName, "onboardingFlow")
        router.go("/settings")
        compare(router.location, "/onboarding")
        waitForRendering(root)
    }
}
