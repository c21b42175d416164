import QtQuick
import Pelto

// Binds to the registry surface the views use, so that qmllint checks its types: a provider,
// value or state field that QML cannot see with its type fails the lint test.
Item {
    readonly property DeepSessionController sessions: Registry.deepSessionController
    readonly property bool sessionActive: sessions.state.isActive
    readonly property int sessionElapsed: sessions.state.elapsedSeconds
    readonly property double sessionProgress: sessions.state.progress
    readonly property string sessionIntention: sessions.state.intention
    readonly property bool tracking: Registry.trackingService.state.isTracking
    readonly property int trackingScore: Registry.trackingService.state.score

    readonly property bool signedIn: Registry.currentUser.signedIn
    readonly property bool profileLoading: Registry.userProfile.loading
    readonly property bool profileFailed: Registry.userProfile.hasError
    readonly property string profileError: Registry.userProfile.error
    readonly property var profile: Registry.userProfile.value
    readonly property string displayName: Registry.userDisplayName.value
    readonly property var devices: Registry.linkedDevices.value
    readonly property bool banner: Registry.shouldShowCrossInstallBanner.value

    readonly property int goalMinutes: Registry.dailyGoalMinutes.value
    readonly property int streak: Registry.dailyStreak.value
    readonly property bool streakReady: Registry.dailyStreak.hasData
    readonly property real todaySeconds: Registry.todayDeepWorkSeconds.value
    readonly property var reportSessions: Registry.reportSessions.value

    readonly property bool sidebarCollapsed: Registry.sidebarCollapsed.value
    readonly property string wallpaper: Registry.selectedWallpaper.value
    readonly property bool videoBackground: Registry.videoBgEnabled.value
    readonly property double overlayDark: Registry.videoBgOverlayDark.value
    readonly property double overlayLight: Registry.videoBgOverlayLight.value
    readonly property string version: Registry.appVersion

    // The journey page: its greeting, and a controller of its own made by the registry.
    readonly property string journeyGreeting: Registry.journeyGreeting()
    property ReportController report: null
    readonly property bool reportBuilding: report !== null && report.state.building
    readonly property string reportPeriod: report !== null ? report.state.periodLabel : ""
    readonly property int reportDayMinutes: report !== null ? report.state.metrics.dayMin : 0
    readonly property int reportMilestones: report !== null ? report.state.reachedMilestones : 0

    function startSession(minutes: int, intention: string) {
        sessions.startSession(minutes, true, [], intention)
    }
    function endSession() {
        sessions.endSession()
    }
    function openReport() {
        report = Registry.createReportController(this)
    }
    function stepReport() {
        report.previousDay()
        report.nextDay()
        report.pickDate(2026, 5, 20)
        report.refresh()
    }
    function toggleTracking() {
        if (tracking)
            Registry.trackingService.stopTracking()
        else
            Registry.trackingService.startTracking()
    }
}
