import QtQuick
import QtQuick.Layouts
import Pelto

// The period's deep work in large type beside four small cards: streak, longest session,
// average session and score. The cards are made once and keep their place while their figures
// change (rebuilding glass cards on every load is costly, and this Qt's renderer leaks them).
RowLayout {
    id: root

    required property dashboardView view
    required property Item backdrop

    spacing: OstrelTheme.spacingM

    GlassCard {
        objectName: "dashboardBigFigure"
        Layout.preferredWidth: (root.width - root.spacing) * 3 / 5
        Layout.fillHeight: true
        padding: 22
        backdrop: root.backdrop

        ColumnLayout {
            width: parent.width
            spacing: 6

            Text {
                objectName: "dashboardCaption"
                Layout.fillWidth: true
                text: root.view.caption
                elide: Text.ElideRight
                font: OstrelTheme.sectionLabel.font
                color: OstrelTheme.sectionLabel.color
            }
            Text {
                objectName: "dashboardDeepWork"
                text: root.view.deepWork
                font.pixelSize: OstrelTheme.fontHero
                font.bold: true
                color: OstrelColorsX.colors.textPrimary
            }
            Text {
                objectName: "dashboardSummary"
                Layout.fillWidth: true
                text: root.view.summary
                elide: Text.ElideRight
                font.pixelSize: OstrelTheme.fontBody
                font.weight: Font.DemiBold
                color: root.view.hasSessions ? OstrelColorsX.colors.success
                                             : OstrelColorsX.colors.textMuted
            }
        }
    }

    GridLayout {
        objectName: "dashboardSmallCards"
        Layout.fillWidth: true
        Layout.fillHeight: true
        columns: 2
        rowSpacing: OstrelTheme.spacingM
        columnSpacing: OstrelTheme.spacingM

        DashboardFigureCard {
            objectName: "dashboardCard:streak"
            backdrop: root.backdrop
            title: "DAY STREAK"
            value: root.view.streak
            caption: "day streak"
        }
        DashboardFigureCard {
            objectName: "dashboardCard:longest"
            backdrop: root.backdrop
            title: "LONGEST"
            value: root.view.longest
            caption: "longest session"
        }
        DashboardFigureCard {
            objectName: "dashboardCard:average"
            backdrop: root.backdrop
            title: "AVG/SESSION"
            value: root.view.average
            caption: "avg session"
        }
        DashboardFigureCard {
            objectName: "dashboardCard:score"
            backdrop: root.backdrop
            title: "SCORE"
            value: String(root.view.score)
            caption: root.view.scoreLabel
            valueColor: OstrelColorsX.colors.success
        }
    }
}
