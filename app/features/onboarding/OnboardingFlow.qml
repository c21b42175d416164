import QtQuick
import QtQuick.Controls
import Pelto

// The onboarding of "/onboarding": the wallpaper under a dark veil and, centred, a frosted card
// showing the screen of the current step, cross-fading from one step to the next. Every decision
// goes to the onboarding controller; `completed` fires once, when the user is done (or at once
// for an installation that already was).
Item {
    id: flow
    objectName: "onboardingFlow"

    signal completed()

    // The one controller every screen's decision goes to; the registry's unless whoever makes
    // the flow hands in another.
    property OnboardingController controller: Registry.onboardingController
    // The wallpaper settings the backdrop follows.
    readonly property bool wallpaperEnabled: Registry.videoBgEnabled.value
    readonly property real overlayDark: Registry.videoBgOverlayDark.value

    readonly property int step: flow.controller.state.stepIndex
    readonly property bool done: flow.controller.state.hasCompletedOnboarding
    property bool completionSent: false

    function finish() {
        if (flow.completionSent)
            return
        flow.completionSent = true
        flow.completed()
    }

    // After the current frame, as a navigation from inside a build would be. (Qt 6.4's linter takes
    // Qt.callLater for a property that may not be a method.)
    // qmllint disable
    onDoneChanged: if (flow.done) Qt.callLater(flow.finish)
    Component.onCompleted: {
        if (flow.done)
            Qt.callLater(flow.finish)
        switcher.replace(null, flow.screenFor(flow.step), {}, StackView.Immediate)
    }
    // qmllint enable
    onStepChanged: switcher.replace(null, flow.screenFor(flow.step), {}, StackView.Transition)

    function screenFor(step: int): Component {
        switch (step) {
        case Onboarding.Welcome: return welcomeScreen
        case Onboarding.EnterName: return enterNameScreen
        case Onboarding.FocusProfile: return focusProfileScreen
        case Onboarding.Calculating: return calculatingScreen
        case Onboarding.Permission: return permissionScreen
        case Onboarding.PlanReady: return planReadyScreen
        default: return emptyScreen
        }
    }

    // Seen until the wallpaper plays.
    Rectangle {
        anchors.fill: parent
        color: OstrelTheme.wallpaperUnderlay
    }

    Item {
        id: backdrop
        anchors.fill: parent
        // Read by the glass over it (BackdropBlurs.moving). The loaded item is a VideoBackground.
        // qmllint disable type
        readonly property bool moving: wallpaper.item !== null && wallpaper.item.moving === true
        // qmllint enable type

        Loader {
            id: wallpaper
            anchors.fill: parent
            active: flow.wallpaperEnabled
            sourceComponent: VideoBackground {
                variant: "onboarding"
            }
        }

        OstrelGradientBackground {
            anchors.fill: parent
            visible: !flow.wallpaperEnabled
        }

        Rectangle {
            objectName: "veil"
            anchors.fill: parent
            visible: flow.wallpaperEnabled
            color: OstrelTheme.black
            opacity: 0.85 * flow.overlayDark
        }
    }

    Item {
        id: card
        objectName: "onboardingCard"
        anchors.centerIn: parent
        width: Math.max(660, Math.min(860, flow.width * 0.6))
        height: Math.max(460, Math.min(600, flow.height * 0.6))

        readonly property real radius: 24

        FrostedBackdrop {
            anchors.fill: parent
            backdrop: backdrop
            radius: card.radius
            blurRadius: 48
        }

        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: OstrelTheme.whiteAt(0.06)
            border.width: 1
            border.color: OstrelTheme.whiteAt(0.14)
        }

        StackView {
            id: switcher
            objectName: "stepSwitcher"
            anchors.fill: parent
            anchors.leftMargin: 40
            anchors.rightMargin: 40
            anchors.topMargin: OstrelTheme.spacingHuge
            anchors.bottomMargin: OstrelTheme.spacingHuge
            clip: true

            // Old and new screen stacked and centred, cross-fading with an ease-in-out.
            replaceEnter: Transition {
                NumberAnimation {
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: 400
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
                }
            }
            replaceExit: Transition {
                NumberAnimation {
                    property: "opacity"
                    from: 1
                    to: 0
                    duration: 400
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
                }
            }
        }
    }

    // Each screen takes input only while it is the current one: a screen fading out cannot
    // act a second time.
    //
    // Qt 6.4's qmllint does not see the flow's id from inside these components, though the
    // engine resolves it.
    // qmllint disable unqualified
    Component {
        id: welcomeScreen
        WelcomeScreen {
            enabled: StackView.status !== StackView.Deactivating
            logoSource: Wallpapers.logoUrl
            onGetStarted: flow.controller.nextStepFrom(Onboarding.Welcome)
            onLogin: flow.controller.nextStepFrom(Onboarding.Welcome)
        }
    }

    Component {
        id: enterNameScreen
        EnterNameScreen {
            enabled: StackView.status !== StackView.Deactivating
            onContinueWith: name => flow.controller.setDisplayName(name)
        }
    }

    Component {
        id: focusProfileScreen
        FocusProfileScreen {
            enabled: StackView.status !== StackView.Deactivating
            onContinueWith: (distraction, goalIndex) =>
                            flow.controller.answerFocusProfile(distraction, goalIndex)
        }
    }

    Component {
        id: calculatingScreen
        CalculatingScreen {
            controller: flow.controller
            onFinished: flow.controller.nextStepFrom(Onboarding.Calculating)
        }
    }

    Component {
        id: permissionScreen
        OnboardingPermissionScreen {
            enabled: StackView.status !== StackView.Deactivating
            hasPermission: flow.controller.state.hasPermission
            logoSource: Wallpapers.logoUrl
            onOpenSettings: flow.controller.requestPermissions()
            onContinueRequested: flow.controller.nextStepFrom(Onboarding.Permission)
        }
    }

    Component {
        id: planReadyScreen
        PlanReadyScreen {
            enabled: StackView.status !== StackView.Deactivating
            goalIndex: flow.controller.state.goalIndex
            logoSource: Wallpapers.logoUrl
            onStart: flow.controller.completeOnboarding()
        }
    }

    // qmllint enable unqualified

    Component {
        id: emptyScreen
        Item { objectName: "completeScreen" }
    }
}
