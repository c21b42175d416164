import QtQuick
import Pelto

// A heading inside the advanced settings ("FOCUS", "DATA", "PRIVACY"): `title` in upper case, in
// the accent label style, with room above it.
Text {
    id: heading

    property string title: ""

    topPadding: OstrelTheme.spacingL
    bottomPadding: OstrelTheme.spacingXs
    leftPadding: OstrelTheme.spacingXxs
    text: heading.title.toUpperCase()
    font: OstrelTheme.accentLabel.font
    color: OstrelTheme.accentLabel.color
    Accessible.role: Accessible.Heading
}
