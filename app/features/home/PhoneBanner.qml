import QtQuick
import Pelto

// The invitation to install the phone app, while no phone is linked and until the user closes
// it (then for seven days, across pages and runs). Takes no space when hidden. Whether a phone is
// linked is known only once the backend answered, a moment after the page's first frame: until
// then `reserved` says whether the last answer had the banner, so that the page can keep its
// place and nothing below it moves when the banner arrives.
Item {
    id: root
    objectName: "phoneBanner"

    readonly property PhoneBannerController controller: Registry.createPhoneBanner(root)
    readonly property LinkedDevices linkedDevices: Registry.linkedDevices
    // The linked devices were known once while this page showed; a later reload of the list
    // does not take the banner's place away again.
    property bool answered: false
    // No phone is linked (false while the devices load or on an error).
    property bool wanted: Registry.shouldShowCrossInstallBanner.value
    readonly property bool closed: root.controller === null || root.controller.state.dismissed
    readonly property bool shown: root.answered && root.wanted && !root.closed
    readonly property bool reserved: !root.answered && !root.closed
                                     && root.controller.state.expected

    function checkAnswered() {
        if (root.linkedDevices.hasData || root.linkedDevices.hasError)
            root.answered = true
    }

    Connections {
        target: root.linkedDevices
        function onChanged() { root.checkAnswered() }
    }
    Component.onCompleted: checkAnswered()

    // An error is no answer to remember: the next page keeps the place as before.
    function rememberAnswer() {
        if (root.answered && root.linkedDevices.hasData && root.controller !== null)
            root.controller.remember(root.wanted)
    }
    onAnsweredChanged: rememberAnswer()
    onWantedChanged: rememberAnswer()

    // The height it takes when shown.
    readonly property real fullHeight: 52

    visible: shown
    implicitHeight: shown ? fullHeight : 0

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: OstrelColorsX.colors.glassFill
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    Icon {
        id: phoneIcon
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        name: "phone_iphone"
        size: 22
        color: OstrelColorsX.colors.accentLight
    }

    Text {
        anchors.left: phoneIcon.right
        anchors.leftMargin: 12
        anchors.right: download.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: "Get Pelto on iPhone to track phone unlocks during sessions."
        elide: Text.ElideRight
        font: OstrelTheme.bodyMedium.font
        color: OstrelColorsX.colors.textSecondary
    }

    TextButton {
        id: download
        objectName: "phoneBannerDownload"
        anchors.right: closeIcon.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: "Download"
        onClicked: Registry.openPhoneAppPage()
    }

    Icon {
        id: closeIcon
        objectName: "phoneBannerClose"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "close"
        size: 18
        color: OstrelColorsX.colors.textMuted
        Accessible.role: Accessible.Button
        Accessible.name: "Close"

        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            cursorShape: Qt.PointingHandCursor
            onClicked: root.controller.dismiss()
        }
    }
}
