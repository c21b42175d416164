import QtQuick
import Pelto

// The account at the head of the settings: the avatar, the shown name with its edit pencil and
// the e-mail on one card, and under it the sign-out row while someone is signed in. Editing the
// name and signing out are the page's dialogs: this section only asks for them.
Column {
    id: section

    required property CurrentUser user
    // The name as the page shows it ("User" while none is known).
    required property string shownName
    // The frame's wallpaper layer, which the glass cards blur.
    property Item backdrop: null

    signal editNameRequested()
    signal signOutRequested()

    spacing: OstrelTheme.spacingSm

    Text {
        leftPadding: OstrelTheme.spacingXs
        text: "ACCOUNT"
        font: OstrelTheme.sectionLabel.font
        color: OstrelTheme.sectionLabel.color
        Accessible.role: Accessible.Heading
    }

    GlassCard {
        objectName: "accountCard"
        width: parent.width
        padding: OstrelTheme.spacingXl
        backdrop: section.backdrop

        Column {
            width: parent.width
            spacing: OstrelTheme.spacingS

            UserAvatar {
                objectName: "accountAvatar"
                anchors.horizontalCenter: parent.horizontalCenter
                size: 56
                seed: section.shownName

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: section.editNameRequested()
                }
            }

            Item {
                id: nameRow
                objectName: "accountNameButton"
                readonly property int gap: 6
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(nameText.implicitWidth + nameRow.gap + editIcon.width,
                                parent.width)
                height: nameText.implicitHeight
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: "Edit display name, " + section.shownName
                Accessible.onPressAction: section.editNameRequested()
                Keys.onReturnPressed: section.editNameRequested()
                Keys.onSpacePressed: section.editNameRequested()

                Row {
                    spacing: nameRow.gap

                    Text {
                        id: nameText
                        objectName: "accountName"
                        width: Math.min(implicitWidth, nameRow.width - editIcon.width - nameRow.gap)
                        elide: Text.ElideRight
                        text: section.shownName
                        font: OstrelTheme.titleLarge.font
                        color: OstrelColorsX.colors.textPrimary
                    }
                    Icon {
                        id: editIcon
                        anchors.verticalCenter: parent.verticalCenter
                        name: "edit"
                        size: 16
                        color: nameRow.activeFocus || namePointer.containsMouse
                               ? OstrelColorsX.colors.accentLight
                               : OstrelColorsX.colors.textMuted
                    }
                }
                MouseArea {
                    id: namePointer
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: section.editNameRequested()
                }
            }

            Text {
                objectName: "accountEmail"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideMiddle
                text: section.user.signedIn ? section.user.email : "Not signed in"
                font: OstrelTheme.bodyMedium.font
                color: OstrelColorsX.colors.textSecondary
            }
        }
    }

    GlassCard {
        visible: section.user.signedIn
        width: parent.width
        padding: OstrelTheme.spacingM
        backdrop: section.backdrop

        SettingsRow {
            objectName: "settingsSignOut"
            x: OstrelTheme.spacingXs
            width: parent.width - 2 * OstrelTheme.spacingXs
            icon: "logout"
            iconColor: OstrelColorsX.colors.danger
            label: "Sign Out"
            labelColor: OstrelColorsX.colors.danger
            clickable: true
            onClicked: section.signOutRequested()
        }
    }
}
