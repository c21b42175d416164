import QtQuick
import QtQuick.Layouts
import Pelto

// A page's head: the greeting line (left out while empty) over the page title, 30 bold. With
// `namePrefix` "settings" the two texts are "settingsGreeting" and "settingsTitle".
ColumnLayout {
    id: root

    property string title: ""
    property string greeting: ""
    property string namePrefix: ""

    spacing: 2

    Text {
        objectName: root.namePrefix + "Greeting"
        Layout.fillWidth: true
        visible: root.greeting.length > 0
        elide: Text.ElideRight
        text: root.greeting
        font: OstrelTheme.bodyMedium.font
        color: OstrelColorsX.withOpacity(OstrelColorsX.colors.textPrimary, 0.7)
    }
    Text {
        objectName: root.namePrefix + "Title"
        text: root.title
        font.pixelSize: 30
        font.bold: true
        color: OstrelColorsX.colors.textPrimary
        Accessible.role: Accessible.Heading
    }
}
