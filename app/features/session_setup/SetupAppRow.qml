import QtQuick
import Pelto

// One application in the set-up dialog's panel: its icon (with a green dot while it runs), its
// name on one line, and a check when it is chosen. A tap chooses it or lets it go.
Item {
    id: row

    required property string bundleId
    required property string name
    required property bool selected
    required property bool running
    required property url iconUrl
    // "SELECTED", "RUNNING" or "ALL APPS".
    required property string section
    // Space left under the last row of a section, before the next section's header.
    property real gapBelow: 0

    signal toggled()

    objectName: "setupApp:" + bundleId
    implicitHeight: 36 + gapBelow
    Accessible.role: Accessible.CheckBox
    Accessible.name: name
    Accessible.checked: selected

    Rectangle {
        width: parent.width
        height: 36
        radius: OstrelTheme.radiusS
        color: row.selected ? OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.12)
                            : area.containsMouse ? OstrelTheme.whiteAt(0.05) : "transparent"
    }

    AppIconTile {
        id: icon
        objectName: "appIcon"
        x: 8
        y: (36 - height) / 2
        side: 22
        source: row.iconUrl
    }

    Rectangle {
        objectName: "runningDot"
        visible: row.running
        x: icon.x + icon.width - 5
        y: icon.y + icon.height - 5
        width: 8
        height: 8
        radius: OstrelTheme.radiusXs
        color: OstrelColorsX.colors.success
        border.width: 1.5
        border.color: OstrelColorsX.colors.surface
    }

    Text {
        anchors.left: icon.right
        anchors.leftMargin: OstrelTheme.spacingSm
        anchors.right: check.left
        anchors.rightMargin: OstrelTheme.spacingS
        y: (36 - height) / 2
        text: row.name
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: OstrelTheme.fontLabel
        color: OstrelColorsX.colors.textPrimary
    }

    Icon {
        id: check
        anchors.right: parent.right
        anchors.rightMargin: OstrelTheme.spacingS
        y: (36 - height) / 2
        name: row.selected ? "check_circle" : "radio_button_unchecked"
        size: 18
        color: row.selected ? OstrelColorsX.colors.accent : OstrelColorsX.colors.textMuted
    }

    MouseArea {
        id: area
        width: parent.width
        height: 36
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.toggled()
    }
}
