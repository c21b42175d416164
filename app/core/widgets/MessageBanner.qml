import QtQuick
import QtQuick.Layouts
import Pelto

// A tinted box with an icon and a message, for a failure the page goes on around: the text in
// `tone` (or `textColor`) over a faint `tone` fill with a stronger `tone` border, and an optional
// quiet action at the end ("Retry"). Hidden while the text is empty. The message's objectName is
// the banner's with "Text" after it ("signInError" → "signInErrorText") unless `textName` says.
Rectangle {
    id: banner

    property string text: ""
    property string icon: "error_outline"
    property real iconSize: 18
    // At the top beside a long message; else centred, and then it does not add to the height.
    property bool iconOnTop: false
    property color tone: OstrelColorsX.colors.danger
    property color textColor: tone
    property font font: Qt.font({ pixelSize: 13 })
    property int maximumLineCount: 4
    property real fillOpacity: 0.12
    property real borderOpacity: 0.35
    property real padding: 10
    property real leftPadding: padding
    property real rightPadding: padding
    property real verticalPadding: padding
    property real spacing: 8
    property string textName: objectName + "Text"
    property string actionText: ""
    property string actionName: ""

    signal action()

    visible: text.length > 0
    implicitHeight: row.implicitHeight + 2 * verticalPadding
    radius: 10
    color: OstrelColorsX.withOpacity(tone, fillOpacity)
    border.width: 1
    border.color: OstrelColorsX.withOpacity(tone, borderOpacity)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: banner.leftPadding
        anchors.rightMargin: banner.rightPadding
        anchors.topMargin: banner.verticalPadding
        anchors.bottomMargin: banner.verticalPadding
        spacing: banner.spacing

        Icon {
            Layout.alignment: banner.iconOnTop ? Qt.AlignTop : Qt.AlignVCenter
            Layout.preferredHeight: banner.iconOnTop ? implicitHeight : 0
            name: banner.icon
            size: banner.iconSize
            color: banner.tone
        }
        Text {
            objectName: banner.textName
            Layout.fillWidth: true
            text: banner.text
            wrapMode: Text.Wrap
            maximumLineCount: banner.maximumLineCount
            elide: Text.ElideRight
            font: banner.font
            color: banner.textColor
        }
        TextButton {
            objectName: banner.actionName
            visible: banner.actionText.length > 0
            text: banner.actionText
            onClicked: banner.action()
        }
    }
}
