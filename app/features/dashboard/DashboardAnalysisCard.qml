import QtQuick
import QtQuick.Layouts
import Pelto

// "FOCUS ANALYSIS": how many sessions were completed, as a line and a thin bar, and for a week or
// a month the minutes of each weekday.
SectionCard {
    id: root
    objectName: "dashboardAnalysis"

    required property dashboardView view

    padding: 18
    spacing: OstrelTheme.spacingSm
    title: "FOCUS ANALYSIS"

    Text {
        objectName: "dashboardAnalysisText"
        Layout.fillWidth: true
        text: root.view.analysis
        elide: Text.ElideRight
        font: OstrelTheme.bodyLarge.font
        color: OstrelColorsX.colors.textPrimary
    }
    ReportBar {
        objectName: "dashboardCompletion"
        Layout.fillWidth: true
        value: root.view.completionRate
        color: OstrelColorsX.colors.success
        trackColor: OstrelTheme.whiteAt(0.1)
        animated: false
    }

    Text {
        Layout.topMargin: OstrelTheme.spacingS
        visible: root.view.showBreakdown
        text: "WEEKLY BREAKDOWN"
        font: OstrelTheme.sectionLabel.font
        color: OstrelTheme.sectionLabel.color
    }
    Repeater {
        model: root.view.showBreakdown ? root.view.breakdown : []

        delegate: RowLayout {
            id: line
            required property dashboardBreakdownLine modelData
            objectName: "dashboardBreakdownLine"
            Layout.fillWidth: true
            spacing: OstrelTheme.spacingSm
            Text {
                Layout.preferredWidth: 34
                text: line.modelData.weekday
                font: OstrelTheme.bodySmall.font
                color: OstrelColorsX.colors.textSecondary
            }
            ReportBar {
                Layout.fillWidth: true
                value: line.modelData.fraction
                animated: false
            }
            Text {
                objectName: "dashboardBreakdownValue"
                Layout.preferredWidth: 52
                horizontalAlignment: Text.AlignRight
                text: line.modelData.value
                font: OstrelTheme.bodySmall.font
                color: OstrelColorsX.colors.textPrimary
            }
        }
    }
}
