import QtQuick
import QtQuick.Layouts
import Pelto

// "SESSIONS": the period's first five sessions, newest first, each with a dot for completed or
// not, its intention and its length.
SectionCard {
    id: root
    objectName: "dashboardSessions"

    required property dashboardView view

    padding: OstrelTheme.spacingL
    spacing: OstrelTheme.spacingS
    title: "SESSIONS"

    Text {
        objectName: "dashboardNoSessions"
        visible: root.view.sessionLines.length === 0
        text: "🦊 No sessions yet"
        font: OstrelTheme.bodyMedium.font
        color: OstrelColorsX.colors.textMuted
    }
    ListView {
        objectName: "dashboardSessionList"
        Layout.fillWidth: true
        // Five lines; a height that followed the content would make the view build its lines
        // one layout pass at a time.
        implicitHeight: 110
        clip: true
        spacing: OstrelTheme.spacingXs
        boundsBehavior: Flickable.StopAtBounds
        model: root.view.sessionLines

        delegate: RowLayout {
            id: session
            required property dashboardSessionLine modelData
            objectName: "dashboardSessionLine"
            width: ListView.view ? ListView.view.width : 0
            spacing: OstrelTheme.spacingS
            Rectangle {
                implicitWidth: 7
                implicitHeight: 7
                radius: 3.5
                color: session.modelData.completed ? OstrelColorsX.colors.accent
                                                   : OstrelColorsX.colors.warning
            }
            Text {
                objectName: "dashboardSessionTitle"
                Layout.fillWidth: true
                text: session.modelData.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font: OstrelTheme.bodyMedium.font
                color: OstrelColorsX.colors.textPrimary
            }
            Text {
                objectName: "dashboardSessionLength"
                text: session.modelData.length
                font: OstrelTheme.bodySmall.font
                color: OstrelColorsX.colors.textSecondary
            }
        }
    }
}
