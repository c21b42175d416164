import QtQuick
import QtQuick.Layouts
import Pelto

// The front of a report card that turns over (a FlippableCard's child): the card's glass and in
// it one column, headed by `title` in the section label's style when there is one. With `fill`
// the column is as high as the card inside its padding, for fronts that push parts to the
// bottom; else as high as its content, which `contentHeight` tells.
GlassCard {
    id: face

    default property alias items: column.data
    property string title: ""
    property real spacing: 6
    property bool fill: false
    readonly property real contentHeight: column.implicitHeight

    ColumnLayout {
        id: column
        width: parent.width
        height: face.fill ? face.height - 2 * face.padding : implicitHeight
        spacing: face.spacing

        Text {
            visible: face.title !== ""
            text: face.title
            font: OstrelTheme.sectionLabel.font
            color: OstrelTheme.sectionLabel.color
        }
    }
}
