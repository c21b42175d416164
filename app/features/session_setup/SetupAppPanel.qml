import QtQuick
import Pelto

// The set-up dialog's focus applications: "Focus Apps" with the number chosen, a search over
// the display names and the applications in three sections, "SELECTED", "RUNNING" and
// "ALL APPS" (each shown only with a passing application).
Item {
    id: panel

    required property SessionSetupModel model

    Column {
        id: top
        x: 16
        y: 20
        width: parent.width - 32
        spacing: OstrelTheme.spacingM

        Row {
            spacing: OstrelTheme.spacingS
            height: 22

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Focus Apps"
                font.pixelSize: OstrelTheme.fontBodyLarge
                font.weight: Font.DemiBold
                color: OstrelColorsX.colors.textPrimary
            }
            Rectangle {
                objectName: "setupBadge"
                anchors.verticalCenter: parent.verticalCenter
                visible: panel.model.state.badgeCount > 0
                width: Math.max(20, badgeText.implicitWidth + 12)
                height: 20
                radius: OstrelTheme.buttonRadius
                color: OstrelColorsX.colors.accent

                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: panel.model.state.badgeCount
                    font.pixelSize: OstrelTheme.fontCaption
                    font.weight: Font.Bold
                    color: OstrelTheme.white
                }
            }
        }

        GlassTextField {
            id: search
            objectName: "setupSearch"
            width: parent.width
            height: 34
            topPadding: 0
            bottomPadding: 0
            leftPadding: OstrelTheme.spacingHuge
            font.pixelSize: OstrelTheme.fontLabel
            placeholderText: "Search apps..."
            onTextEdited: panel.model.setSearchQuery(search.text)

            Icon {
                x: 9
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 17
            }
        }
    }

    ListView {
        id: list
        objectName: "setupAppList"
        anchors.top: top.bottom
        anchors.topMargin: OstrelTheme.spacingS
        anchors.bottom: parent.bottom
        anchors.bottomMargin: OstrelTheme.spacingM
        x: 8
        width: parent.width - 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: panel.model.apps
        // Rows move between sections as they are chosen; they jump rather than glide, so the
        // panel never shows a row twice mid-move.
        displaced: null

        section.property: "section"
        section.delegate: Text {
            required property string section
            width: ListView.view.width
            height: 26
            leftPadding: OstrelTheme.spacingS
            verticalAlignment: Text.AlignVCenter
            text: section
            font: OstrelTheme.sectionLabel.font
            color: OstrelTheme.sectionLabel.color
        }

        // Qt 6.4's qmllint does not see outer ids from a delegate with required properties.
        // qmllint disable unqualified
        delegate: SetupAppRow {
            id: appRow
            width: ListView.view.width
            // A gap of 8 closes every section but the last.
            gapBelow: appRow.ListView.nextSection.length > 0
                      && appRow.ListView.nextSection !== appRow.ListView.section ? 8 : 0
            onToggled: panel.model.toggleApp(appRow.bundleId)
        }
        // qmllint enable unqualified
    }
}
