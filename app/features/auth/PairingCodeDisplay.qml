import QtQuick
import Pelto

// The pairing code for the phone's companion app: the code as text and as a QR code with its
// countdown, a spinner while it is on its way, "Code expired" with a new-code button once it ran
// out (or could not be had), and the success once a phone is linked. Asks for a code once, after
// its first frame; every state comes from the sign-in controller its maker hands it.
Item {
    id: display
    objectName: "pairingCodeDisplay"

    required property AuthController controller
    readonly property authState authState: controller.state

    // "success", "loading", "expired" or "code": the first that applies. Before the view has
    // asked for its code it shows the spinner, not a code left from an earlier opening or
    // "Code expired" for a code it never asked for.
    readonly property string phase: !requested ? "loading"
        : authState.pairingSuccess ? "success"
        : (authState.isLoading && !authState.hasPairingCode) ? "loading"
        : !authState.hasPairingCode ? "expired"
        : "code"
    // No value, or a negative one from the backend, reads as nothing left.
    readonly property int remainingSeconds: Math.max(0, authState.codeExpiresInSeconds)
    readonly property string remainingText: Math.floor(remainingSeconds / 60) + ":"
        + String(remainingSeconds % 60).padStart(2, "0")
    // Neighbouring characters apart by one space; Array.from keeps a surrogate pair whole.
    readonly property string spacedCode: Array.from(authState.pairingCode).join(" ")

    property bool requested: false

    implicitWidth: 360
    implicitHeight: Math.max(successBox.visible ? successBox.implicitHeight : 0,
                             spinner.visible ? spinner.implicitHeight + 48 : 0,
                             expiredView.visible ? expiredView.implicitHeight : 0,
                             codeView.visible ? codeView.implicitHeight : 0)

    function requestCode() {
        display.controller.generatePairingCode()
    }

    Connections {
        target: display.Window.window
        enabled: !display.requested
        function onFrameSwapped() {
            display.requested = true
            display.requestCode()
        }
    }

    Rectangle {
        id: successBox
        objectName: "pairingSuccess"
        visible: display.phase === "success"
        anchors.centerIn: parent
        width: Math.min(display.width, 320)
        implicitHeight: successColumn.implicitHeight + 48
        height: implicitHeight
        radius: OstrelTheme.radiusL
        color: OstrelColorsX.withOpacity(OstrelColorsX.colors.success, 0.1)
        border.width: 1
        border.color: OstrelColorsX.withOpacity(OstrelColorsX.colors.success, 0.25)

        Column {
            id: successColumn
            anchors.centerIn: parent
            spacing: OstrelTheme.spacingM

            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "check_circle"
                size: 64
                color: OstrelColorsX.colors.success
            }
            Text {
                objectName: "pairingSuccessText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "iPhone connected!"
                font: OstrelTheme.titleLarge.font
                color: OstrelColorsX.colors.success
            }
        }
    }

    Spinner {
        id: spinner
        objectName: "pairingSpinner"
        visible: display.phase === "loading"
        running: visible
        anchors.centerIn: parent
        size: 36
        lineWidth: 3
        color: OstrelColorsX.colors.accent
        Accessible.role: Accessible.Indicator
        Accessible.name: "Requesting a pairing code"
    }

    Column {
        id: expiredView
        objectName: "pairingExpired"
        visible: display.phase === "expired"
        anchors.centerIn: parent
        spacing: OstrelTheme.spacingL

        Text {
            objectName: "pairingExpiredText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Code expired"
            font: OstrelTheme.titleMedium.font
            color: OstrelColorsX.colors.textSecondary
        }
        PrimaryButton {
            objectName: "expiredGenerateButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Generate New Code"
            onClicked: display.requestCode()
        }
    }

    Column {
        id: codeView
        objectName: "pairingCodeView"
        visible: display.phase === "code"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(display.width, 360)
        spacing: OstrelTheme.spacingL

        Text {
            objectName: "pairingInstruction"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Enter this code on your iPhone to connect it to your computer."
            font.pixelSize: OstrelTheme.fontBody
            color: OstrelColorsX.colors.textSecondary
        }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, codeText.implicitWidth + 48)
            height: codeText.implicitHeight + 24
            radius: OstrelTheme.radiusM
            color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.08)
            border.width: 1
            border.color: OstrelColorsX.colors.border

            Text {
                id: codeText
                objectName: "pairingCodeText"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 24)
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                text: display.spacedCode
                font.family: "monospace"
                font.pixelSize: OstrelTheme.fontHeadlineLarge
                font.bold: true
                font.letterSpacing: 4
                color: OstrelColorsX.colors.textPrimary
            }
        }

        Text {
            objectName: "pairingExpiry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Expires in " + display.remainingText
            font.pixelSize: OstrelTheme.fontLabel
            color: display.remainingSeconds > 59 ? OstrelColorsX.colors.textMuted
                                                 : OstrelColorsX.colors.danger
        }

        QrCodeItem {
            objectName: "pairingQr"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 160
            margin: 10
            text: display.phase === "code"
                  ? display.controller.pairingPayload(display.authState.pairingCode) : ""
            Accessible.name: "QR code of the pairing code"
        }

        TextButton {
            objectName: "generateNewCodeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Generate New Code"
            onClicked: display.requestCode()
        }
    }
}
