import QtQuick
import Pelto

// The page of "/home": the greeting, the timer card with today's focus against the goal, and
// the presets below it. While a deep-work session runs the column fades out and a centred focus
// card shows the session. Its first build creates the home controller, which starts tracking.
// The controllers come from the registry unless whoever makes the page hands in others; the
// parts below take theirs from here.
Item {
    id: page
    objectName: "homePage"

    // The frame's wallpaper layer, which the glass cards blur.
    property Item backdrop: null

    // "Start Session" was pressed: the session set-up dialog opens from here.
    signal startSessionRequested()

    property DeepSessionController sessions: Registry.deepSessionController
    property HomeController controller: Registry.homeController
    property PresetsStripController presetsController: Registry.createPresetsStrip(page)
    property PhoneBannerController phoneBannerController: Registry.createPhoneBanner(page)
    property LinkedDevices linkedDevices: Registry.linkedDevices
    readonly property bool sessionActive: sessions !== null && sessions.state.isActive
    readonly property int goalMinutes: Registry.dailyGoalMinutes.value
    readonly property int todayMinutes: HomeFormat.todayMinutes(
                                            Registry.todayDeepWorkSeconds.value,
                                            Registry.todayDeepWorkSeconds.hasData,
                                            sessions.state)
    readonly property string displayName: HomeFormat.displayName(Registry.userDisplayName.value)
    // No phone is linked (false while the devices load or on an error).
    readonly property bool phoneWanted: Registry.shouldShowCrossInstallBanner.value
    readonly property bool userAway: Registry.userAway.value
    // Asked again whenever the situation it is picked for may have moved: a session starting or
    // ending, today's deep work, the streak. The service keeps the line while its key holds.
    // The three are passed, not merely read: the compiled binding drops a bare read, and with it
    // the dependency.
    readonly property string greeting: greetingFor(page.sessionActive,
                                                   Registry.todayDeepWorkSeconds.value,
                                                   Registry.dailyStreak.value)

    function greetingFor(active: bool, seconds: real, streak: int): string {
        return Registry.homeGreeting()
    }

    // The focus animation: 0 shows the column, 1 the focus card.
    property real focusProgress: 0
    readonly property real surroundFade: easeOut(clamp01(focusProgress / 0.45))
    readonly property real timerScale: easeOutBack(clamp01((focusProgress - 0.3) / 0.7))

    function clamp01(value: real): real {
        return Math.max(0, Math.min(1, value))
    }
    function easeOut(t: real): real {
        return 1 - (1 - t) * (1 - t)
    }
    function easeOutBack(t: real): real {
        const c1 = 1.70158
        const c3 = c1 + 1
        return 1 + c3 * Math.pow(t - 1, 3) + c1 * Math.pow(t - 1, 2)
    }
    function gaugeColor(slot: string): color {
        if (slot === "success")
            return OstrelColorsX.colors.success
        if (slot === "accent")
            return OstrelColorsX.colors.accent
        return OstrelColorsX.colors.orange
    }
    function openGoalPicker() {
        const picker = goalPickerComponent.createObject(page) as GoalPickerDialog
        picker.open()
    }
    // "Start Session": the set-up dialog in start mode; its "Begin" starts the session (an
    // empty intention as none).
    function openSessionSetup() {
        const setup = sessionSetupComponent.createObject(page, { presetMode: false })
        setup.started.connect((minutes, autoSuppress, intention, focusApps) => {
            setup.close()
            page.sessions.startSession(minutes, autoSuppress, focusApps,
                                       intention.length > 0 ? intention : null)
        })
        setup.closed.connect(() => Dialogs.dispose(setup))
        setup.open()
    }
    function runFocus(forward: bool) {
        focusAnimation.stop()
        focusAnimation.to = forward ? 1 : 0
        focusAnimation.duration = Math.max(1, 600 * Math.abs(focusAnimation.to - focusProgress))
        focusAnimation.start()
    }

    onSessionActiveChanged: runFocus(sessionActive)
    onStartSessionRequested: openSessionSetup()
    // A page built during a running session shows the focus card after its first frame.
    Component.onCompleted: {
        if (sessionActive)
            afterFirstFrame.start()
    }

    Timer {
        id: afterFirstFrame
        interval: 0
        onTriggered: page.runFocus(true)
    }

    Component {
        id: goalPickerComponent
        GoalPickerDialog {
            id: picker
            onClosed: picker.destroy()
        }
    }

    Component {
        id: sessionSetupComponent
        SessionSetupDialog {}
    }

    NumberAnimation {
        id: focusAnimation
        target: page
        property: "focusProgress"
        duration: 600
    }

    Flickable {
        id: surround
        objectName: "homeColumn"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(column.implicitHeight, height)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        opacity: 1 - page.surroundFade
        visible: opacity > 0
        enabled: opacity >= 0.1

        Column {
            id: column
            readonly property real sidePadding: OstrelTheme.pageSidePadding(page.Window.width)
            x: sidePadding
            width: surround.width - 2 * sidePadding
            topPadding: OstrelTheme.spacingM
            bottomPadding: OstrelTheme.spacingM
            spacing: OstrelTheme.spacingXl

            Column {
                objectName: "homeHeader"
                width: parent.width
                spacing: OstrelTheme.spacingXs

                Text {
                    objectName: "homeGreeting"
                    width: parent.width
                    text: page.greeting
                    elide: Text.ElideRight
                    font: OstrelTheme.bodyLarge.font
                    color: OstrelColorsX.colors.textSecondary
                }
                Text {
                    objectName: "homeName"
                    width: parent.width
                    text: page.displayName
                    elide: Text.ElideRight
                    font: OstrelTheme.headlineLarge.font
                    color: OstrelColorsX.colors.textPrimary
                }
            }

            // The banner's place, kept from the first frame when the banner is expected, so
            // that the timer card does not move when it arrives.
            Item {
                objectName: "phoneBannerSlot"
                width: parent.width
                visible: phoneBanner.shown || phoneBanner.reserved
                height: visible ? phoneBanner.fullHeight : 0

                PhoneBanner {
                    id: phoneBanner
                    width: parent.width
                    controller: page.phoneBannerController
                    linkedDevices: page.linkedDevices
                    wanted: page.phoneWanted
                    onDownloadRequested: Registry.openPhoneAppPage()
                }
            }

            GlassCard {
                id: timerCard
                objectName: "timerCard"
                width: parent.width
                padding: OstrelTheme.spacingXxl
                backdrop: page.backdrop

                TimerGauge {
                    width: parent.width
                    gaugeWidth: HomeFormat.gaugeWidth(width)
                    away: page.userAway
                    active: false
                    progress: HomeFormat.idleProgress(page.todayMinutes, page.goalMinutes)
                    progressColor: page.gaugeColor(HomeFormat.gaugeColor(false, progress))
                    timeText: HomeFormat.minutesLarge(page.todayMinutes)
                    goalLine: HomeFormat.goalLine(page.goalMinutes)
                    onStartRequested: page.startSessionRequested()

                    Icon {
                        objectName: "goalPickerButton"
                        anchors.right: parent.right
                        anchors.top: parent.top
                        name: "tune"
                        size: 22
                        Accessible.role: Accessible.Button
                        Accessible.name: "Daily Goal"

                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -8
                            cursorShape: Qt.PointingHandCursor
                            onClicked: page.openGoalPicker()
                        }
                    }
                }
            }

            Item {
                objectName: "presetsSlot"
                width: parent.width
                height: presetsStrip.height

                PresetsStrip {
                    id: presetsStrip
                    width: parent.width
                    controller: page.presetsController
                }
            }
        }
    }

    GlassCard {
        id: focusCard
        objectName: "focusCard"
        readonly property real side: HomeFormat.focusCardSide(page.height)
        visible: page.focusProgress > 0.01
        enabled: page.surroundFade >= 0.5
        width: side
        height: side
        anchors.centerIn: parent
        padding: OstrelTheme.spacingXxl
        scale: 1 + 0.03 * page.timerScale
        opacity: page.surroundFade
        backdrop: page.backdrop

        Item {
            width: parent.width
            height: parent.height

            TimerGauge {
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                gaugeWidth: 0.75 * width
                away: page.userAway
                active: true
                progress: HomeFormat.sessionProgress(page.sessions.state)
                progressColor: OstrelColorsX.colors.accent
                title: HomeFormat.sessionTitle(page.sessions.state)
                timeText: HomeFormat.elapsed(page.sessions.state.elapsedSeconds)
                onEndRequested: page.sessions.endSession()
            }

            Row {
                objectName: "focusedBadge"
                anchors.right: parent.right
                anchors.top: parent.top
                spacing: 6

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 7
                    height: 7
                    radius: 3.5
                    color: OstrelColorsX.colors.accent
                }
                Text {
                    text: "🦊 Focused"
                    font.pixelSize: OstrelTheme.fontLabel
                    font.weight: Font.DemiBold
                    color: OstrelColorsX.colors.accent
                }
            }
        }
    }
}
