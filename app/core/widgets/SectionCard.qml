import QtQuick
import QtQuick.Layouts
import Pelto

// A glass card headed by its section label ("TODAY'S SESSIONS"), with an optional figure at the
// right of the label ("3", "2 / 6"). Children stack under the heading in a column layout, so
// they size themselves with Layout.fillWidth and friends.
GlassCard {
    id: card

    property string title: ""
    // The figure beside the title; the line has no figure while it is empty.
    property string figure: ""
    property string figureName: ""
    property bool figureBold: false
    property real spacing: 12
    default property alias body: column.data

    padding: 20

    ColumnLayout {
        id: column
        width: parent.width
        spacing: card.spacing

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: card.title
                font: OstrelTheme.sectionLabel.font
                color: OstrelTheme.sectionLabel.color
                Accessible.role: Accessible.Heading
            }
            Text {
                objectName: card.figureName
                visible: card.figure.length > 0
                text: card.figure
                font.pixelSize: 13
                font.bold: card.figureBold
                color: OstrelColorsX.colors.textMuted
            }
        }
    }
}
