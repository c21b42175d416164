import QtQuick
import Pelto

// The App's root: the router decides which top-level screen shows.
Item {
    id: root
    objectName: "ostrelApp"
    implicitWidth: 1200
    implicitHeight: 780

    readonly property AppRouter router: Registry.router
    readonly property string location: router ? router.location : "/auth"

    Rectangle {
        anchors.fill: parent
        color: "#0B0B0F"
    }

    Loader {
        id: page
        objectName: "routePage"
        anchors.fill: parent
        sourceComponent: root.location === "/auth" ? authPage
                       : root.location === "/onboarding" ? onboardingFlow
                       : framePage
    }

    Component {
        id: authPage
        AuthPage {}
    }

    Component {
        id: onboardingFlow
        OnboardingFlow {
            onCompleted: Registry.router.go("/home")
        }
    }

    Component {
        id: framePage
        OstrelScaffold {
            location: Registry.router.location
            onNavigate: path => Registry.router.go(path)
        }
    }
}
