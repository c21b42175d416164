import QtQuick
import Pelto

// "Update ready" in the expanded sidebar, once the host reported a downloaded update and until
// the user closes it; takes no space otherwise.
Item {
    id: root
    objectName: "updateBanner"

    property UpdateController controller: null
    property bool collapsed: false

    readonly property bool shown: controller !== null
                                  && SidebarFormat.showUpdateBanner(controller.state, collapsed)

    visible: shown
    implicitHeight: shown ? 58 : 0

    Rectangle {
        anchors.fill: parent
        radius: OstrelTheme.radiusM
        color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.18)
        border.width: 0.5
        border.color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.45)
    }

    Icon {
        id: updateIcon
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "system_update_alt"
        size: 20
        color: OstrelColorsX.colors.accentLight
    }

    Column {
        anchors.left: updateIcon.right
        anchors.leftMargin: OstrelTheme.spacingSm
        anchors.right: closeIcon.left
        anchors.rightMargin: OstrelTheme.spacingXs
        anchors.verticalCenter: parent.verticalCenter
        spacing: OstrelTheme.spacingXxs

        Text {
            text: "Update ready"
            width: parent.width
            elide: Text.ElideRight
            font.pixelSize: OstrelTheme.fontLabel
            font.weight: Font.DemiBold
            color: OstrelColorsX.colors.textPrimary
        }
        Text {
            objectName: "updateRestartLink"
            text: "Restart now"
            font.pixelSize: OstrelTheme.fontSmall
            font.underline: true
            Accessible.role: Accessible.Link
            Accessible.name: text
            color: OstrelColorsX.colors.accentLight

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (root.controller)
                        root.controller.restartAndUpdate()
                }
            }
        }
    }

    Icon {
        id: closeIcon
        objectName: "updateDismiss"
        anchors.right: parent.right
        anchors.rightMargin: OstrelTheme.spacingS
        anchors.verticalCenter: parent.verticalCenter
        name: "close"
        size: 16
        color: OstrelColorsX.colors.textMuted
        Accessible.role: Accessible.Button
        Accessible.name: "Dismiss"

        MouseArea {
            anchors.fill: parent
            anchors.margins: -6
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (root.controller)
                    root.controller.dismiss()
            }
        }
    }
}
