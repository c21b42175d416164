import QtQuick
import QtQuick.Layouts
import Pelto

// A small picture of Pelto's tracking switch with the agent in it, switched on once the agent
// reads the active window.
Rectangle {
    id: mockup

    property bool agentEnabled: false
    property url logoSource

    implicitWidth: 360
    implicitHeight: column.implicitHeight
    radius: OstrelTheme.radiusM
    color: OstrelTheme.blackAt(0.25)
    border.width: 1
    border.color: OstrelColorsX.colors.border

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        // The header strip, parted from the list by a hairline.
        Item {
            Layout.fillWidth: true
            implicitHeight: 30

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: OstrelColorsX.colors.border
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: OstrelTheme.spacingM
                anchors.rightMargin: OstrelTheme.spacingM
                spacing: 6

                Icon {
                    name: "desktop_windows"
                    size: 15
                    color: OstrelColorsX.colors.textSecondary
                }

                Text {
                    Layout.fillWidth: true
                    text: "Activity tracking"
                    font.pixelSize: OstrelTheme.fontSmall
                    font.weight: Font.DemiBold
                    color: OstrelColorsX.colors.textSecondary
                }
            }
        }

        Rectangle {
            objectName: "mockupRow"
            Layout.fillWidth: true
            Layout.margins: 8
            implicitHeight: 40
            radius: OstrelTheme.radiusS
            color: OstrelColorsX.withOpacity(mockup.agentEnabled ? OstrelColorsX.colors.success
                                                            : OstrelColorsX.colors.accent, 0.14)
            border.width: 1
            border.color: OstrelColorsX.withOpacity(mockup.agentEnabled ? OstrelColorsX.colors.success
                                                                   : OstrelColorsX.colors.accent,
                                                    0.35)

            Behavior on color { ColorAnimation { duration: 200 } }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: OstrelTheme.spacingSm
                anchors.rightMargin: OstrelTheme.spacingSm
                spacing: OstrelTheme.spacingSm

                OnboardingLogo {
                    source: mockup.logoSource
                    size: 24
                }

                Text {
                    Layout.fillWidth: true
                    text: "PeltoAgent"
                    font.pixelSize: OstrelTheme.fontLabel
                    font.weight: Font.DemiBold
                    color: OstrelColorsX.colors.textPrimary
                    elide: Text.ElideRight
                }

                Text {
                    objectName: "toggleHint"
                    visible: !mockup.agentEnabled
                    text: "toggle on"
                    font.pixelSize: OstrelTheme.fontCaption
                    font.italic: true
                    color: OstrelColorsX.colors.accentLight
                }

                MockToggle {
                    objectName: "mockToggle"
                    on: mockup.agentEnabled
                }
            }
        }
    }
}
