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

    // One of the small cards: a title, its figure and a caption under it.
    component FigureCard: GlassCard {
        id: card
        property string title
        property string value
        property string caption
        property color valueColor: OstrelColorsX.colors.textPrimary
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        padding: OstrelTheme.spacingM

        Column {
            width: parent.width
            spacing: OstrelTheme.spacingXxs
            Text {
                width: parent.width
                text: card.title
                elide: Text.ElideRight
                font.pixelSize: OstrelTheme.fontCaptionSmall
                font.bold: true
                font.letterSpacing: 1
                color: OstrelColorsX.colors.textMuted
            }
            Text {
                objectName: "dashboardCardValue"
                width: parent.width
                text: card.value
                elide: Text.ElideRight
                font.pixelSize: OstrelTheme.fontTitleLarge
                font.bold: true
                color: card.valueColor
            }
            Text {
                objectName: "dashboardCardCaption"
                width: parent.width
                text: card.caption
                elide: Text.ElideRight
                font: OstrelTheme.bodySmall.font
                color: OstrelColorsX.colors.textSecondary
            }
        }
    }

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

        FigureCard {
            objectName: "dashboardCard:streak"
            backdrop: root.backdrop
            title: "DAY STREAK"
            value: root.view.streak
            caption: "day streak"
        }
        FigureCard {
            objectName: "dashboardCard:longest"
            backdrop: root.backdrop
            title: "LONGEST"
            value: root.view.longest
            caption: "longest session"
        }
        FigureCard {
            objectName: "dashboardCard:average"
            backdrop: root.backdrop
            title: "AVG/SESSION"
            value: root.view.average
            caption: "avg session"
        }
        FigureCard {
            objectName: "dashboardCard:score"
            backdrop: root.backdrop
            title: "SCORE"
            value: String(root.view.score)
            caption: root.view.scoreLabel
            valueColor: OstrelColorsX.colors.success
        }
    }
}
