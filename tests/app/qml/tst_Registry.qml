import QtQuick
import QtTest
import Pelto

// The surface the views use: the registry singleton, the session controller's state and
// actions, and the loading/data/error values, all over the real registry of the test set-up.
TestCase {
    name: "Registry"

    readonly property DeepSessionController sessions: Registry.deepSessionController

    SignalSpy {
        id: stateChanges
        target: Registry.deepSessionController
        signalName: "stateChanged"
    }

    function cleanup() {
        if (sessions.state.isActive)
            sessions.endSession()
        stateChanges.clear()
    }

    function test_sessionRunsThroughTheInvokables() {
        verify(!sessions.state.isActive)
        sessions.startSession(25, false, ["code"], "write the report")
        compare(stateChanges.count, 1)
        verify(sessions.state.isActive)
        compare(sessions.state.durationSeconds, 1500)
        compare(sessions.state.autoSuppressReminders, false)
        compare(sessions.state.intention, "write the report")
        compare(sessions.state.focusApps, ["code"])

        TestClock.advanceSeconds(750)
        compare(sessions.state.elapsedSeconds, 750)
        compare(sessions.state.remainingSeconds, 750)
        compare(sessions.state.progress, 0.5)

        sessions.endSession()
        verify(!sessions.state.isActive)
        compare(sessions.state.elapsedSeconds, 0)
    }

    // A view passes no intention, null or a text; only a text (also the empty one) is one.
    function test_intention_data() {
        return [
            { tag: "left out", args: [10], has: false, text: "" },
            { tag: "null", args: [10, true, [], null], has: false, text: "" },
            { tag: "empty text", args: [10, true, [], ""], has: true, text: "" },
            { tag: "text", args: [10, true, [], "read"], has: true, text: "read" },
        ]
    }

    function test_intention(data) {
        sessions.startSession(...data.args)
        verify(sessions.state.isActive)
        compare(sessions.state.hasIntention, data.has)
        compare(sessions.state.intention, data.text)
    }

    function test_asyncValuesReadAsLoadingDataOrError() {
        const profile = Registry.userProfile
        tryVerify(() => profile.hasData, 10000)
        verify(!profile.loading)
        verify(!profile.hasError)
        compare(profile.error, "")
        verify(profile.value.id !== undefined)
        compare(Registry.userDisplayName.value, "Ana")

        // The report's list follows the database: a started session is its newest row.
        const report = Registry.reportSessions
        tryVerify(() => report.hasData, 10000)
        // Sessions of earlier tests may have started at this same instant of the test clock,
        // and their rows may still be arriving; a later start makes this one the newest.
        TestClock.advanceSeconds(1)
        sessions.startSession(5, true, [], "report row")
        tryVerify(() => report.value.length > 0 && report.value[0].intention === "report row",
                  10000)
        compare(report.value[0].status, "active")
        compare(report.value[0].intention, "report row")
        compare(report.value[0].duration_seconds, 300)
        sessions.endSession()
        tryVerify(() => report.value[0].status === "cancelled", 10000)
    }
}
