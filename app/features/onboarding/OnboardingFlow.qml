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

    readonly property int step: Registry.onboardingController.state.stepIndex
    readonly property bool done: Registry.onboardingController.state.hasCompletedOnboarding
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

        Loader {
            anchors.fill: parent
            active: Registry.videoBgEnabled.value
            sourceComponent: VideoBackground {
                variant: "onboarding"
            }
        }

        OstrelGradientBackground {
            anchors.fill: parent
            visible: !Registry.videoBgEnabled.value
        }

        Rectangle {
            objectName: "veil"
            anchors.fill: parent
            visible: Registry.videoBgEnabled.value
            color: OstrelTheme.black
            opacity: 0.85 * Registry.videoBgOverlayDark.value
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
    Component {
        id: welcomeScreen
        WelcomeScreen {
            enabled: StackView.status !== StackView.Deactivating
            logoSource: Wallpapers.logoUrl
            onGetStarted: Registry.onboardingController.nextStepFrom(Onboarding.Welcome)
            onLogin: Registry.onboardingController.nextStepFrom(Onboarding.Welcome)
        }
    }

    Component {
        id: enterNameScreen
        EnterNameScreen {
            enabled: StackView.status !== StackView.Deactivating
            onContinueWith: name => Registry.onboardingController.setDisplayName(name)
        }
    }

    Component {
        id: focusProfileScreen
        FocusProfileScreen {
            enabled: StackView.status !== StackView.Deactivating
            onContinueWith: (distraction, goalIndex) =>
                            Registry.onboardingController.answerFocusProfile(distraction, goalIndex)
        }
    }

    Component {
        id: calculatingScreen
        CalculatingScreen {
            controller: Registry.onboardingController
            onFinished: Registry.onboardingController.nextStepFrom(Onboarding.Calculating)
        }
    }

    Component {
        id: permissionScreen
        OnboardingPermissionScreen {
            enabled: StackView.status !== StackView.Deactivating
            hasPermission: Registry.onboardingController.state.hasPermission
            logoSource: Wallpapers.logoUrl
            onOpenSettings: Registry.onboardingController.requestPermissions()
            onContinueRequested: Registry.onboardingController.nextStepFrom(Onboarding.Permission)
        }
    }

    Component {
        id: planReadyScreen
        PlanReadyScreen {
            enabled: StackView.status !== StackView.Deactivating
            goalIndex: Registry.onboardingController.state.goalIndex
            logoSource: Wallpapers.logoUrl
            onStart: Registry.onboardingController.completeOnboarding()
        }
    }

    Component {
        id: emptyScreen
        Item { objectName: "completeScreen" }
    }
}
