import QtQuick
import QtTest

// The view tests' TestCase: its pointer steps aim only at what stands still. A page lays itself
// out over a few frames (positioners and layouts at the next polish, a chip sizing itself to its
// text, a row appearing above a field), so a click computed from the first place of an item can
// land on another one. Like the end-to-end steps, these wait until the item is shown in the same
// place twice in a row (TestLayout, SettledLayout.h) before they aim.
TestCase {
    // Fails the test when `target` is not shown or does not stand still.
    function waitUntilStill(target) {
        verify(target !== null && target !== undefined, "nothing to aim at")
        verify(TestLayout.settle(target),
               (target.objectName || "the target") + " is shown and stands still")
    }

    function click(target, x, y, button, modifiers) {
        waitUntilStill(target)
        mouseClick(target, x, y, button, modifiers)
    }

    function press(target, x, y, button, modifiers) {
        waitUntilStill(target)
        mousePress(target, x, y, button, modifiers)
    }

    function doubleClick(target, x, y, button, modifiers) {
        waitUntilStill(target)
        mouseDoubleClickSequence(target, x, y, button, modifiers)
    }

    // The pointer onto `target` (its middle unless `x`, `y` say otherwise).
    function hover(target, x, y) {
        waitUntilStill(target)
        mouseMove(target, x === undefined ? target.width / 2 : x,
                  y === undefined ? target.height / 2 : y)
    }
}
