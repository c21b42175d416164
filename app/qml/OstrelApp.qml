import QtQuick
import Pelto

// The App's root: one dark theme, the start-up jobs kept alive for the run, and the router
// deciding which top-level screen shows.
Item {
    id: root
    objectName: "ostrelApp"
    implicitWidth: 1200
    implicitHeight: 780

    // The main window's title; start-up gives it to the host's view.
    readonly property string title: "Pelto"
    // Read before anything else: its first build creates the onboarding controller and follows
    // the signed-in user.
    readonly property AppRouter router: Registry.router
    readonly property string location: router ? router.location : "/auth"
    // The sign-in page and the onboarding flow are top-level pages; every other location is
    // one of the framed pages, all inside the one frame.
    readonly property string pageKind: location === "/auth" ? "auth"
                                     : location === "/onboarding" ? "onboarding"
                                     : "frame"
    readonly property bool pageTransitionRunning: pageFade.running

    // The one theme is dark whatever the desktop's appearance: the Basic controls take their
    // colours from this palette, never from the platform's.
    palette {
        window: OstrelColorsX.colors.surface
        windowText: OstrelColorsX.colors.textPrimary
        base: OstrelColorsX.colors.surface
        alternateBase: OstrelColorsX.colors.background
        text: OstrelColorsX.colors.textPrimary
        button: OstrelTheme.filledButtonBackground
        buttonText: OstrelTheme.filledButtonForeground
        brightText: OstrelTheme.filledButtonForeground
        highlight: OstrelTheme.filledButtonBackground
        highlightedText: OstrelTheme.filledButtonForeground
        link: OstrelTheme.textButtonForeground
        toolTipBase: OstrelTheme.dialogBackground
        toolTipText: OstrelColorsX.colors.textPrimary
        light: OstrelColorsX.colors.border
        midlight: OstrelColorsX.colors.card
        mid: OstrelColorsX.colors.divider
        dark: OstrelColorsX.colors.background
        shadow: OstrelTheme.black
    }

    // Keeps the start-up jobs alive for the run, started once the window has drawn the first
    // frame. Each job is built once per registry, so a second root view (tests make several)
    // starts nothing twice.
    Component.onCompleted: Registry.startStartupJobsFor(root)

    Rectangle {
        anchors.fill: parent
        color: OstrelTheme.windowBackground
    }

    Loader {
        id: page
        objectName: "routePage"
        anchors.fill: parent
        sourceComponent: root.pageKind === "auth" ? authPage
                       : root.pageKind === "onboarding" ? onboardingFlow
                       : framePage

        property bool firstPage: true

        // A new top-level page fades in; the framed pages change inside the frame at once.
        onLoaded: {
            if (firstPage || root.pageKind === "frame") {
                pageFade.stop()
                opacity = 1
            } else {
                pageFade.restart()
            }
            firstPage = false
        }

        NumberAnimation {
            id: pageFade
            target: page
            property: "opacity"
            from: 0
            to: 1
            duration: 250
        }
    }

    // What the App's files need the user to know, over every page until the user closes it: a
    // damaged preferences file or database set aside at start, and a file that cannot be saved
    // (where it is, why, and what waits) for as long as that lasts.
    Rectangle {
        id: storageNotice
        objectName: "storageNotice"
        readonly property string text: Registry.storageNotice.value
        visible: text !== ""
        z: 100
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: OstrelTheme.spacingXxl
        width: Math.min(640, parent.width - 2 * OstrelTheme.spacingXxl)
        height: noticeRow.implicitHeight + 2 * OstrelTheme.spacingM
        radius: OstrelTheme.snackBarRadius
        color: OstrelTheme.snackBarBackground
        border.width: 0.5
        border.color: OstrelColorsX.colors.border

        Row {
            id: noticeRow
            anchors.fill: parent
            anchors.margins: OstrelTheme.spacingM
            anchors.leftMargin: OstrelTheme.spacingXl
            spacing: OstrelTheme.spacingM

            Text {
                objectName: "storageNoticeText"
                width: parent.width - closeNotice.width - parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: storageNotice.text
                color: OstrelTheme.snackBarText
                font.pixelSize: OstrelTheme.fontBody
                wrapMode: Text.Wrap
            }

            TextButton {
                id: closeNotice
                objectName: "storageNoticeClose"
                anchors.verticalCenter: parent.verticalCenter
                text: "OK"
                onClicked: Registry.storageNotice.value = ""
            }
        }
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
