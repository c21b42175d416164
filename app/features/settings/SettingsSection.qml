import QtQuick
import Pelto

// A titled group of the settings page: its heading in the section-label style, upper case, over
// a glass card that holds the rows (children, top to bottom; put a Divider between two rows).
Column {
    id: section

    property string title: ""
    property Item backdrop: null
    default property alias rows: card.content

    spacing: OstrelTheme.spacingSm

    Text {
        objectName: "sectionTitle"
        leftPadding: OstrelTheme.spacingXs
        text: section.title.toUpperCase()
        font: OstrelTheme.sectionLabel.font
        color: OstrelTheme.sectionLabel.color
        Accessible.role: Accessible.Heading
    }

    GlassCard {
        id: card
        width: section.width
        padding: OstrelTheme.spacingL
        backdrop: section.backdrop
    }
}
