import QtQuick
import QtTest
import Pelto

// A running App crossing into the next local date. The run's registration starts the fake clock
// minutes before it (PELTO_TEST_CLOCK) and names the new date's first moment
// (PELTO_TEST_NEXT_DAY): in Santiago, the night its clocks skip midnight, the midnight before
// (where the next refresh used to be armed for the skipped one) and the night the hour before
// midnight comes twice. The home page stays up, and today's deep work starts again from zero at
// the new date's first moment, once.
TestCase {
    id: testCase
    name: "DayChange"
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
        id: todaySpy
        target: Registry.todayDeepWorkSeconds
        signalName: "changed"
    }

    // The session's rows are written and its backend writes are done, so the only change left
    // to today's value is the date's.
    function settleWrites() {
        tryVerify(() => TestSessions.pendingCloudWrites() === 0, 20000, "backend writes done")
        wait(200)
    }

    function test_homeAcrossTheDateChange() {
        const away = TestClock.secondsToNextDay()
        verify(away > 120, "the run names the next date's first moment, minutes ahead")
        const frame = createTemporaryObject(frameComponent, testCase)
        const page = findChild(frame, "homePage")
        verify(page !== null)
        const today = TestClock.localDate()

        // A one-minute session finished today.
        const sessions = Registry.deepSessionController
        sessions.startSession(1, true, [], null)
        TestClock.advanceSeconds(60)
        tryVerify(() => !sessions.state.isActive, 5000, "the session completes")
        tryCompare(Registry.todayDeepWorkSeconds, "value", 60, 10000)
        tryCompare(findChild(page, "todayTime"), "text", "0:01")
        settleWrites()

        // Up to the date's last second: still today.
        todaySpy.clear()
        TestClock.advanceSeconds(away - 61)
        wait(200)
        compare(TestClock.localDate(), today)
        compare(todaySpy.count, 0)
        compare(Registry.todayDeepWorkSeconds.value, 60)

        // The new date: today's deep work is the new date's, none yet.
        TestClock.advanceSeconds(1)
        verify(TestClock.localDate() !== today, "the date changed")
        tryCompare(Registry.todayDeepWorkSeconds, "value", 0, 10000)
        tryCompare(findChild(page, "todayTime"), "text", "0:00")
        wait(200)
        compare(todaySpy.count, 1)

        // An hour into it, nothing more.
        TestClock.advanceSeconds(3600)
        wait(200)
        compare(todaySpy.count, 1)
        verify(findChild(frame, "homePage") !== null)
    }
}
