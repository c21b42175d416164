import QtQuick
import QtQuick.Layouts
import Pelto

// The report's insights: FOCUS MUSCLE (3 shares) beside STREAK (2 shares), the same height, and
// the REFOCUS RATE card under them. Each card turns over to explain itself. The STREAK card is
// about today, whatever day is shown.
Column {
    id: root

    property Item backdrop: null
    required property reportState pageState

    spacing: OstrelTheme.spacingMl

    RowLayout {
        id: topRow
        width: parent.width
        height: Math.max(muscle.contentHeight, streak.contentHeight) + 40
        spacing: OstrelTheme.spacingMl

        ReportFocusMuscleCard {
            id: muscle
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            Layout.fillHeight: true
            backdrop: root.backdrop
            metrics: root.pageState.metrics
            muscle: root.pageState.focusMuscle
            view: root.pageState.view
        }

        ReportStreakCard {
            id: streak
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            Layout.fillHeight: true
            backdrop: root.backdrop
            pageState: root.pageState
        }
    }

    ReportRefocusCard {
        width: parent.width
        backdrop: root.backdrop
        refocus: root.pageState.refocus
        view: root.pageState.view
    }
}
