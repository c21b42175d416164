import QtQuick
import QtTest
import Pelto

// The shared page pieces: the period navigator's arrows and chip, and the message banner's
// visibility and action.
ViewTestCase {
    id: testCase
    name: "PageKit"
    width: 800
    height: 600
    when: windowShown
    visible: true

    Component {
        id: navigator
        PeriodNavigator {
            label: "Today"
            previousText: "Previous day"
            nextText: "Next day"
            previousName: "navPrev"
            periodName: "navPeriod"
            labelName: "navLabel"
            nextName: "navNext"
        }
    }

    Component {
        id: banner
        MessageBanner {
            objectName: "banner"
            width: 400
            actionName: "bannerAction"
        }
    }

    SignalSpy {
        id: steps
        signalName: "step"
    }

    SignalSpy {
        id: picks
        signalName: "pickRequested"
    }

    SignalSpy {
        id: actions
        signalName: "action"
    }

    // Each arrow is read aloud by its name and asks for its step; the forward one is inert on the
    // latest period.
    function test_arrowsStepAndAreNamed_data() {
        return [
            { tag: "back", name: "navPrev", accessible: "Previous day", atLatest: false,
              steps: [-1] },
            { tag: "forward", name: "navNext", accessible: "Next day", atLatest: false,
              steps: [1] },
            { tag: "forward on the latest period", name: "navNext", accessible: "Next day",
              atLatest: true, steps: [] },
            { tag: "back on the latest period", name: "navPrev", accessible: "Previous day",
              atLatest: true, steps: [-1] },
        ]
    }

    function test_arrowsStepAndAreNamed(data) {
        const view = createTemporaryObject(navigator, testCase, { atLatest: data.atLatest })
        steps.clear()
        steps.target = view
        const arrow = findChild(view, data.name)
        compare(arrow.Accessible.name, data.accessible)
        click(arrow)
        compare(steps.count, data.steps.length)
        for (let i = 0; i < data.steps.length; ++i)
            compare(steps.signalArguments[i][0], data.steps[i])
    }

    function test_chipShowsThePeriodAndAsksForADate() {
        const view = createTemporaryObject(navigator, testCase, { label: "Mon, Mar 2" })
        picks.clear()
        picks.target = view
        compare(findChild(view, "navLabel").text, "Mon, Mar 2")
        compare(findChild(view, "navPeriod").Accessible.name, "Mon, Mar 2")
        click(findChild(view, "navPeriod"))
        compare(picks.count, 1)
    }

    function test_bannerHidesWhileEmptyAndOffersItsAction() {
        const view = createTemporaryObject(banner, testCase)
        actions.clear()
        actions.target = view
        verify(!view.visible)
        view.text = "Could not load your sessions"
        verify(view.visible)
        compare(findChild(view, "bannerText").text, "Could not load your sessions")
        compare(view.Accessible.name, "Could not load your sessions")
        verify(!findChild(view, "bannerAction").visible)
        view.actionText = "Retry"
        const action = findChild(view, "bannerAction")
        verify(action.visible)
        waitForItemPolished(view)
        click(action)
        compare(actions.count, 1)
    }
}
