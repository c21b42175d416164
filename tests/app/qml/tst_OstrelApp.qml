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

    function test_rootShowsTitle() {
        const root = createTemporaryObject(rootComponent, testCase, { width: 800, height: 600 })
        verify(root !== null)
        compare(root.objectName, "ostrelApp")
        const title = findChild(root, "ostrelTitle")
        verify(title !== null)
        compare(title.text, "Pelto")
        waitForRendering(root)
    }
}
