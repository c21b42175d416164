import QtQuick
import Pelto

// The sign-in page of "/auth": the product's branding on the left, and on the right a frosted
// card with the sign-in or sign-up form, the password-reset form or its confirmation. Every
// action goes to the sign-in controller, whose state decides the form; the page itself keeps
// only the typed texts and its own input check's message. It never navigates: once a user is
// signed in the router moves on.
Item {
    id: page
    objectName: "authPage"

    property AuthController controller: Registry.authController
    readonly property authState authState: controller.state
    readonly property bool loading: authState.isLoading
    readonly property bool videoBackground: Registry.videoBgEnabled.value
    readonly property real veilOpacity: 0.6 * Registry.videoBgOverlayDark.value

    // One e-mail text for the sign-in and the reset form, so an address typed in one shows in
    // the other; both live as long as the page.
    property string email: ""
    property string password: ""
    readonly property string trimmedEmail: email.trim()
    // The page's own input check; it wins over the controller's error while set.
    property string localMessage: ""
    readonly property string shownMessage: localMessage !== "" ? localMessage
                                           : authState.hasError ? authState.error : ""

    readonly property int mode: authState.modeIndex
    readonly property bool signingUp: mode === Auth.SignUp
    readonly property bool resetting: mode === Auth.ForgotPassword

    // The logo picture; when it cannot be loaded a paw stands in.
    property url logoSource: Wallpapers.logoUrl

    function submit() {
        if (page.loading)
            return
        const message = page.controller.validationMessage(page.trimmedEmail, page.password)
        if (message !== "") {
            page.localMessage = message
            return
        }
        page.localMessage = ""
        page.controller.submit(page.trimmedEmail, page.password)
    }

    function signInWithApple() {
        if (page.loading)
            return
        page.localMessage = ""
        page.controller.signInWithApple()
    }

    function sendReset() {
        if (page.loading)
            return
        page.controller.sendPasswordReset(page.trimmedEmail)
    }

    function showMode(mode: int) {
        page.localMessage = ""
        page.controller.setMode(mode)
    }

    function toggleMode() {
        page.localMessage = ""
        page.controller.toggleMode()
    }

    // Under the background, for the moment before the wallpaper shows.
    Rectangle {
        anchors.fill: parent
        color: OstrelTheme.wallpaperUnderlay
    }

    AuthBackground {
        id: background
        anchors.fill: parent
        videoBackground: page.videoBackground
        veilOpacity: page.veilOpacity
    }

    // Branding 5 : form 4.
    AuthBranding {
        id: brandingPanel
        x: 0
        width: page.width * 5 / 9
        height: page.height
        logoSource: page.logoSource
    }

    Item {
        id: formPanel
        objectName: "formPanel"
        x: brandingPanel.width
        width: page.width - brandingPanel.width
        height: page.height

        GlassCard {
            objectName: "formCard"
            anchors.centerIn: parent
            width: Math.min(400, formPanel.width - OstrelTheme.spacingHuge)
            padding: OstrelTheme.spacingHuge
            backdrop: background

            AuthSignInForm {
                visible: !page.resetting
                width: parent.width
                signingUp: page.signingUp
                loading: page.loading
                email: page.email
                password: page.password
                message: page.shownMessage
                onEmailEdited: value => { page.email = value }
                onPasswordEdited: value => { page.password = value }
                onSubmitRequested: page.submit()
                onAppleRequested: page.signInWithApple()
                onForgotRequested: page.showMode(Auth.ForgotPassword)
                onModeSwitchRequested: page.toggleMode()
            }

            AuthResetForm {
                visible: page.resetting && !page.authState.resetEmailSent
                width: parent.width
                loading: page.loading
                email: page.email
                message: page.shownMessage
                onEmailEdited: value => { page.email = value }
                onSendRequested: page.sendReset()
                onBackRequested: page.showMode(Auth.SignIn)
            }

            AuthResetSent {
                visible: page.resetting && page.authState.resetEmailSent
                width: parent.width
                loading: page.loading
                email: page.trimmedEmail
                onBackRequested: page.showMode(Auth.SignIn)
                onResendRequested: page.sendReset()
            }
        }
    }
}
