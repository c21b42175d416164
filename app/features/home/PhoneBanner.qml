import QtQuick
import Pelto

// The invitation to install the phone app, while no phone is linked and until the user closes
// it (then for seven days, across pages and runs). Takes no space when hidden.
Item {
    id: root
    objectName: "phoneBanner"

    readonly property PhoneBannerController controller: Registry.createPhoneBanner(root)
    readonly property bool shown: Registry.shouldShowCrossInstallBanner.value
                                  && root.controller !== null
                                  && !root.controller.state.dismissed

    visible: shown
    implicitHeight: shown ? 52 : 0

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
