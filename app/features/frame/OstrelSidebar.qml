import QtQuick
import Pelto

// The sidebar inside the frame's frosted panel: branding, the three destinations, the update
// banner and the profile card when expanded; the logo over an icon rail when collapsed. The
// version is Settings' to show. The frame hands it the update controller (made when the
// sidebar first shows expanded) and the user's name.
//
// Qt 6.4's qmllint does not see this file's ids from inside the views' components (those
// holding delegates with required properties), though the engine resolves them.
// qmllint disable unqualified
Item {
    id: root
    objectName: "ostrelSidebar"

    property string location: ""
    property bool collapsed: false
    required property UpdateController updateController
    required property string userName

    signal navigate(string path)

    Loader {
        id: collapsedView
        anchors.fill: parent
        active: root.collapsed
        visible: active
        sourceComponent: Item {
            Image {
                objectName: "sidebarLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 14
                width: 32
                height: 32
                source: Wallpapers.logoUrl
                sourceSize.width: 64
                sourceSize.height: 64
                smooth: true
                mipmap: true
            }

            Column {
                x: 6
                width: parent.width - 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                Repeater {
                    model: SidebarFormat.destinations
                    delegate: SidebarItem {
                        required property sidebarDestination modelData
                        objectName: "sidebarItem:" + modelData.route
                        width: parent.width
                        icon: modelData.icon
                        label: modelData.label
                        collapsed: true
                        selected: SidebarFormat.isSelected(root.location, modelData.route)
                        onTapped: root.navigate(modelData.route)
                    }
                }
            }
        }
    }

    Loader {
        id: expandedView
        anchors.fill: parent
        active: !root.collapsed
        visible: active
        sourceComponent: Item {
            clip: true

            Column {
                id: destinationsColumn
                x: 12
                y: 14
                width: parent.width - 24
                spacing: 6

                Row {
                    objectName: "sidebarBranding"
                    spacing: OstrelTheme.spacingSm
                    bottomPadding: 18

                    Image {
                        width: 34
                        height: 34
                        anchors.verticalCenter: parent.verticalCenter
                        source: Wallpapers.logoUrl
                        sourceSize.width: 68
                        sourceSize.height: 68
                        smooth: true
                        mipmap: true
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 1
                        Text {
                            text: "Pelto"
                            font.pixelSize: OstrelTheme.fontTitleSmall
                            font.weight: Font.Bold
                            color: OstrelColorsX.colors.textPrimary
                        }
                        Text {
                            text: "Chief Focus Officer"
                            font.pixelSize: OstrelTheme.fontCaption
                            color: OstrelColorsX.colors.textMuted
                        }
                    }
                }

                Repeater {
                    model: SidebarFormat.destinations
                    delegate: SidebarItem {
                        required property sidebarDestination modelData
                        objectName: "sidebarItem:" + modelData.route
                        width: destinationsColumn.width
                        icon: modelData.icon
                        label: modelData.label
                        collapsed: false
                        selected: SidebarFormat.isSelected(root.location, modelData.route)
                        onTapped: root.navigate(modelData.route)
                    }
                }
            }

            Column {
                x: 12
                width: parent.width - 24
                anchors.bottom: parent.bottom
                anchors.bottomMargin: OstrelTheme.spacingSm
                spacing: OstrelTheme.spacingSm

                UpdateBanner {
                    width: parent.width
                    controller: root.updateController
                    collapsed: root.collapsed
                }

                Rectangle {
                    id: profile
                    objectName: "sidebarProfile"
                    readonly property string name: SidebarFormat.profileName(root.userName)
                    width: parent.width
                    height: 52
                    radius: OstrelTheme.radiusM
                    color: OstrelTheme.whiteAt(0.06)
                    border.width: 0.5
                    border.color: OstrelTheme.whiteAt(0.10)

                    UserAvatar {
                        id: avatar
                        objectName: "sidebarAvatar"
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        seed: profile.name
                        size: 32
                    }
                    Text {
                        objectName: "sidebarProfileName"
                        anchors.left: avatar.right
                        anchors.leftMargin: OstrelTheme.spacingSm
                        anchors.right: parent.right
                        anchors.rightMargin: OstrelTheme.spacingSm
                        anchors.verticalCenter: parent.verticalCenter
                        text: profile.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: OstrelTheme.fontBody
                        font.weight: Font.DemiBold
                        color: OstrelColorsX.colors.textPrimary
                    }
                }

            }
        }
    }
}
