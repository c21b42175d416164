import QtQuick
import Pelto

// The invitation to install the phone app, while no phone is linked and until the user closes
// it (then for seven days, across pages and runs). Takes no space when hidden. Whether a phone is
// linked is known only once the backend answered, a moment after the page's first frame: until
// then `reserved` says whether the last answer had the banner, so that the page can keep its
// place and nothing below it moves when the banner arrives. "Download" is the page's to act on.
Item {
    id: root
    objectName: "phoneBanner"

    required property PhoneBannerController controller
    required property LinkedDevices linkedDevices
    // No phone is linked (false while the devices load or on an error).
    required property bool wanted
    // The linked devices were known once while this page showed; a later reload of the list
    // does not take the banner's place away again.
    property bool answered: false

    signal downloadRequested()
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
        radius: OstrelTheme.radiusMl
        color: OstrelColorsX.colors.glassFill
        border.width: 0.5
        border.color: OstrelTheme.whiteAt(0.12)
    }

    Icon {
        id: phoneIcon
        x: OstrelTheme.spacingL
        anchors.verticalCenter: parent.verticalCenter
        name: "phone_iphone"
        size: 22
        color: OstrelColorsX.colors.accentLight
    }

    Text {
        anchors.left: phoneIcon.right
        anchors.leftMargin: OstrelTheme.spacingM
        anchors.right: download.left
        anchors.rightMargin: OstrelTheme.spacingS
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
        anchors.rightMargin: OstrelTheme.spacingXs
        anchors.verticalCenter: parent.verticalCenter
        text: "Download"
        onClicked: root.downloadRequested()
    }

    Icon {
        id: closeIcon
        objectName: "phoneBannerClose"
        anchors.right: parent.right
        anchors.rightMargin: OstrelTheme.spacingMl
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
