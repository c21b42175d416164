import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
import Pelto

// The sign-in page of "/auth": the product's branding on the left, and on the right a frosted
// card with the sign-in or sign-up form, the password-reset form or its confirmation. Every
// action goes to the sign-in controller, whose state decides the form; the page itself keeps
// only the typed texts and its own input check's message. It never navigates: once a user is
// signed in the router moves on.
Item {
    id: page
    objectName: "authPage"

    readonly property AuthController controller: Registry.authController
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

    // --- pieces of this page ------------------------------------------------------------------

    component Label: Text {
        font.pixelSize: 13
        font.weight: Font.Medium
        color: OstrelColorsX.colors.textSecondary
    }

    component Field: GlassTextField {
        Layout.fillWidth: true
        selectByMouse: true
    }

    component Link: Text {
        id: link
        signal activated()
        property bool interactive: true
        font.pixelSize: 13
        font.weight: Font.Medium
        color: linkArea.containsMouse ? OstrelColorsX.colors.accentLight
                                      : OstrelColorsX.colors.accent
        // Reachable with Tab like the buttons, and pressed with Enter or Space.
        activeFocusOnTab: interactive
        font.underline: activeFocus
        Keys.onReturnPressed: link.activated()
        Keys.onEnterPressed: link.activated()
        Keys.onSpacePressed: link.activated()
        Accessible.role: Accessible.Link
        Accessible.name: text
        Accessible.onPressAction: link.activated()
        MouseArea {
            id: linkArea
            anchors.fill: parent
            anchors.margins: -4
            hoverEnabled: true
            enabled: link.interactive
            cursorShape: Qt.PointingHandCursor
            onClicked: link.activated()
        }
    }

    component InfoPill: Rectangle {
        id: pill
        property string icon
        property string label
        implicitWidth: pillRow.implicitWidth + 28
        implicitHeight: 38
        radius: height / 2
        color: OstrelColorsX.colors.glassFill
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.12)
        Accessible.role: Accessible.StaticText
        Accessible.name: label
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: pill.icon
                size: 18
                color: OstrelColorsX.colors.accentLight
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.label
                font.pixelSize: 13
                font.weight: Font.Medium
                color: OstrelColorsX.colors.textPrimary
            }
        }
    }

    // The provider's mark, drawn in black on the white button (no icon font carries it).
    component AppleLogo: Shape {
        id: mark
        ShapePath {
            fillColor: "black"
            strokeColor: "transparent"
            scale: Qt.size(mark.width / 24, mark.height / 24)
            PathSvg {
                path: "M16.37 12.75c-.03-2.6 2.12-3.85 2.22-3.91-1.21-1.77-3.09-2.01-3.76-2.04"
                      + "-1.6-.16-3.12.94-3.93.94-.81 0-2.06-.92-3.39-.89-1.74.03-3.35 1.01-4.25"
                      + " 2.57-1.81 3.14-.46 7.79 1.3 10.34.86 1.25 1.89 2.65 3.24 2.6 1.3-.05"
                      + " 1.79-.84 3.36-.84 1.57 0 2.01.84 3.39.81 1.4-.03 2.28-1.27 3.14-2.52"
                      + " .99-1.45 1.4-2.85 1.42-2.92-.03-.01-2.72-1.04-2.74-4.14z"
                      + "M13.8 5.11c.72-.87 1.2-2.08 1.07-3.29-1.03.04-2.28.69-3.02 1.56"
                      + "-.66.77-1.24 2-1.09 3.18 1.15.09 2.32-.58 3.04-1.45z"
            }
        }
    }

    // --- background ---------------------------------------------------------------------------

    Rectangle {
        anchors.fill: parent
        color: "#0B0D12"
    }

    Item {
        id: background
        objectName: "authBackground"
        anchors.fill: parent

        // The wallpaper only exists while it is wanted, so no player runs behind the plain fill.
        Loader {
            objectName: "authWallpaper"
            anchors.fill: parent
            active: page.videoBackground
            visible: active
            sourceComponent: VideoBackground {
                variant: "signIn"
            }
        }
        Rectangle {
            objectName: "authVeil"
            anchors.fill: parent
            visible: page.videoBackground
            color: "black"
            opacity: page.veilOpacity
        }
        Rectangle {
            objectName: "authPlainFill"
            anchors.fill: parent
            visible: !page.videoBackground
            color: "#0D0D0F"
        }
    }

    // --- content: branding 5 : form 4 ---------------------------------------------------------

    Item {
        id: brandingPanel
        objectName: "brandingPanel"
        x: 0
        width: page.width * 5 / 9
        height: page.height

        ColumnLayout {
            id: branding
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: Math.max(32, Math.min(96, brandingPanel.width * 0.12))
            width: Math.min(520, brandingPanel.width - anchors.leftMargin - 32)
            spacing: 0

            Item {
                Layout.preferredWidth: 80
                Layout.preferredHeight: 80
                Layout.bottomMargin: 28

                // The accent glow: rings fading outwards around the frame.
                Repeater {
                    model: 6
                    Rectangle {
                        required property int index
                        readonly property real grow: (index + 1) * 3
                        x: -grow
                        y: -grow
                        width: 80 + 2 * grow
                        height: 80 + 2 * grow
                        radius: 22 + grow
                        color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent,
                                                         0.12 - index * 0.018)
                    }
                }
                Rectangle {
                    id: logoFrame
                    objectName: "logoFrame"
                    anchors.fill: parent
                    radius: 22
                    color: OstrelColorsX.colors.surface
                    border.width: 1
                    border.color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.6)
                    clip: true

                    Image {
                        id: logo
                        objectName: "logoImage"
                        anchors.fill: parent
                        source: page.logoSource
                        fillMode: Image.PreserveAspectCrop
                        smooth: true
                        mipmap: true
                        visible: status === Image.Ready
                        Accessible.name: "Pelto logo"
                    }
                    Icon {
                        objectName: "logoFallback"
                        anchors.centerIn: parent
                        visible: logo.status !== Image.Ready
                        name: "pets"
                        size: 44
                        color: OstrelColorsX.colors.accentLight
                    }
                }
            }

            Text {
                objectName: "productName"
                text: "Pelto"
                font.family: "Sora"
                font.pixelSize: 64
                font.weight: Font.ExtraBold
                font.letterSpacing: -1.5
                color: OstrelColorsX.colors.textPrimary
            }
            Text {
                objectName: "productTagline"
                Layout.topMargin: 4
                text: "Chief Focus Officer"
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: OstrelColorsX.colors.accentLight
            }
            Text {
                objectName: "productBlurb"
                Layout.topMargin: 20
                Layout.fillWidth: true
                text: "Your AI-powered focus guardian.\nTrack deep work. Block distractions.\nBuild unbreakable habits."
                wrapMode: Text.WordWrap
                lineHeight: 1.35
                font.pixelSize: 16
                color: OstrelColorsX.colors.textSecondary
            }
            Flow {
                objectName: "infoPills"
                Layout.topMargin: 32
                Layout.fillWidth: true
                spacing: 10

                InfoPill { icon: "timer"; label: "Deep Work Tracking" }
                InfoPill { icon: "shield"; label: "App Blocking" }
                InfoPill { icon: "insights"; label: "AI Insights" }
                InfoPill { icon: "devices"; label: "Cross-Device Sync" }
            }
        }
    }

    Item {
        id: formPanel
        objectName: "formPanel"
        x: brandingPanel.width
        width: page.width - brandingPanel.width
        height: page.height

        GlassCard {
            id: card
            objectName: "formCard"
            anchors.centerIn: parent
            width: Math.min(400, formPanel.width - 32)
            padding: 32
            backdrop: background

            // Sign-in and sign-up.
            ColumnLayout {
                id: signInForm
                objectName: "signInForm"
                visible: !page.resetting
                width: parent.width
                spacing: 0

                Text {
                    objectName: "formTitle"
                    text: page.signingUp ? "Create account" : "Welcome back"
                    font: OstrelTheme.headlineMedium.font
                    color: OstrelColorsX.colors.textPrimary
                }
                Text {
                    objectName: "formSubtitle"
                    Layout.topMargin: 6
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: page.signingUp ? "Sign up to start your focus journey"
                                         : "Sign in to sync across all your devices"
                    font.pixelSize: 14
                    color: OstrelColorsX.colors.textSecondary
                }

                Label {
                    Layout.topMargin: 28
                    text: "Email"
                }
                Field {
                    id: emailField
                    objectName: "emailField"
                    Layout.topMargin: 8
                    text: page.email
                    onTextChanged: page.email = text
                    placeholderText: "you@example.com"
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    Accessible.name: "Email"
                    KeyNavigation.tab: passwordField
                }

                Label {
                    Layout.topMargin: 18
                    text: "Password"
                }
                Field {
                    id: passwordField
                    objectName: "passwordField"
                    Layout.topMargin: 8
                    text: page.password
                    onTextChanged: page.password = text
                    placeholderText: "••••••••"
                    password: true
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    Accessible.name: "Password"
                    onAccepted: page.submit()
                }

                Link {
                    objectName: "forgotPasswordLink"
                    Layout.alignment: Qt.AlignRight
                    Layout.topMargin: 10
                    visible: !page.signingUp
                    text: "Forgot password?"
                    onActivated: page.showMode(Auth.ForgotPassword)
                }

                MessageBanner {
                    objectName: "signInError"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    iconOnTop: true
                    text: page.shownMessage
                }

                PrimaryButton {
                    objectName: "primaryButton"
                    Layout.fillWidth: true
                    implicitHeight: 48
                    Layout.topMargin: 20
                    text: page.signingUp ? "Sign Up" : "Sign In"
                    busy: page.loading
                    onClicked: page.submit()
                }

                RowLayout {
                    Layout.topMargin: 20
                    Layout.fillWidth: true
                    spacing: 12
                    Divider {
                        Layout.fillWidth: true
                    }
                    Text {
                        text: "or"
                        font.pixelSize: 12
                        color: OstrelColorsX.colors.textMuted
                    }
                    Divider {
                        Layout.fillWidth: true
                    }
                }

                Button {
                    id: appleButton
                    objectName: "appleButton"
                    Layout.topMargin: 20
                    Layout.fillWidth: true
                    implicitHeight: 48
                    text: "Sign in with Apple"
                    enabled: !page.loading
                    Accessible.name: text
                    onClicked: page.signInWithApple()
                    contentItem: Item {
                        implicitHeight: 20
                        Row {
                            anchors.centerIn: parent
                            spacing: 10
                            AppleLogo {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18
                                height: 18
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: appleButton.text
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                color: "black"
                            }
                        }
                    }
                    background: Rectangle {
                        radius: OstrelTheme.buttonRadius
                        color: appleButton.down ? "#E6E6E6" : "white"
                        opacity: appleButton.enabled ? 1 : 0.6
                    }
                }

                Row {
                    id: bottomLink
                    objectName: "modeSwitchLink"
                    readonly property string prompt: page.signingUp ? "Already have an account? "
                                                                    : "Don't have an account? "
                    readonly property string action: page.signingUp ? "Sign in" : "Sign up"
                    readonly property string text: prompt + action
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 24
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    Text {
                        text: bottomLink.prompt
                        font.pixelSize: 13
                        color: OstrelColorsX.colors.textSecondary
                    }
                    Link {
                        objectName: "modeSwitchAction"
                        text: bottomLink.action
                        font.weight: Font.DemiBold
                        onActivated: {
                            page.localMessage = ""
                            page.controller.toggleMode()
                        }
                    }
                }
            }

            // The reset form.
            ColumnLayout {
                id: resetForm
                objectName: "resetForm"
                visible: page.resetting && !page.authState.resetEmailSent
                width: parent.width
                spacing: 0

                Row {
                    objectName: "backToSignInLink"
                    spacing: 6
                    Accessible.role: Accessible.Link
                    Accessible.name: "Back to sign in"
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow_back"
                        size: 18
                        color: backLink.color
                    }
                    Link {
                        id: backLink
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Back to sign in"
                        onActivated: page.showMode(Auth.SignIn)
                    }
                }

                Text {
                    objectName: "resetTitle"
                    Layout.topMargin: 20
                    text: "Reset password"
                    font: OstrelTheme.headlineMedium.font
                    color: OstrelColorsX.colors.textPrimary
                }
                Text {
                    objectName: "resetSubtitle"
                    Layout.topMargin: 6
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: "Enter your email and we'll send you a link to reset your password."
                    font.pixelSize: 14
                    lineHeight: 1.2
                    color: OstrelColorsX.colors.textSecondary
                }

                Label {
                    Layout.topMargin: 28
                    text: "Email"
                }
                Field {
                    objectName: "resetEmailField"
                    Layout.topMargin: 8
                    text: page.email
                    onTextChanged: page.email = text
                    placeholderText: "you@example.com"
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    Accessible.name: "Email"
                }

                MessageBanner {
                    objectName: "resetError"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    iconOnTop: true
                    text: page.shownMessage
                }

                PrimaryButton {
                    objectName: "sendResetButton"
                    Layout.fillWidth: true
                    implicitHeight: 48
                    Layout.topMargin: 20
                    text: "Send Reset Link"
                    busy: page.loading
                    onClicked: page.sendReset()
                }
            }

            // The confirmation.
            ColumnLayout {
                id: resetSent
                objectName: "resetSent"
                visible: page.resetting && page.authState.resetEmailSent
                width: parent.width
                spacing: 0

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 72
                    implicitHeight: 72
                    radius: 36
                    color: OstrelColorsX.withOpacity(OstrelColorsX.colors.success, 0.15)
                    border.width: 1
                    border.color: OstrelColorsX.withOpacity(OstrelColorsX.colors.success, 0.4)
                    Icon {
                        anchors.centerIn: parent
                        name: "mark_email_read"
                        size: 34
                        color: OstrelColorsX.colors.success
                    }
                }
                Text {
                    objectName: "resetSentTitle"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 20
                    text: "Check your email"
                    font: OstrelTheme.headlineMedium.font
                    color: OstrelColorsX.colors.textPrimary
                }
                Text {
                    objectName: "resetSentText"
                    Layout.topMargin: 10
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "We sent a password reset link to\n" + page.trimmedEmail
                    lineHeight: 1.25
                    font.pixelSize: 14
                    color: OstrelColorsX.colors.textSecondary
                }
                Text {
                    objectName: "resetSentHint"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 12
                    text: "Didn't get it? Check your spam folder."
                    font.pixelSize: 12
                    color: OstrelColorsX.colors.textMuted
                }
                PrimaryButton {
                    objectName: "backToSignInButton"
                    Layout.fillWidth: true
                    implicitHeight: 48
                    Layout.topMargin: 24
                    text: "Back to Sign In"
                    onClicked: page.showMode(Auth.SignIn)
                }
                Link {
                    objectName: "resendLink"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 16
                    text: "Resend email"
                    interactive: !page.loading
                    onActivated: page.sendReset()
                }
            }
        }
    }
}
