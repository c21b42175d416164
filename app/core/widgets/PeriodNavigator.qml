import QtQuick
import QtQuick.Controls.Basic
import Pelto

// The period navigation of a page: back a step, the period's chip (a tap asks for a date) and
// forward a step, inert on the latest period. `compact` is the dashboard's smaller size. Further
// children follow the forward arrow in the same row. The objectNames are the caller's, so each
// page keeps the names its tests and end-to-end steps look for.
Row {
    id: root

    property string label: ""
    // Forward is inert: the period already holds today.
    property bool atLatest: false
    property bool compact: false
    // A disabled forward arrow fades as a whole, or else greys its chevron.
    property bool fadeWhenDisabled: false
    // Read aloud for the arrows, which show only a chevron.
    property string previousText: "Previous"
    property string nextText: "Next"

    property string previousName: ""
    property string periodName: ""
    property string labelName: ""
    property string nextName: ""

    // -1 for back, 1 for forward.
    signal step(int delta)
    signal pickRequested()

    readonly property real buttonSize: compact ? 32 : 36

    spacing: 4

    // (An inline component does not see this file's ids, so the arrow takes its sizes.)
    component Arrow: ToolButton {
        id: arrow
        property string glyph
        property real glyphSize: 24
        property bool fades: false
        readonly property bool greyed: !enabled && !fades
        hoverEnabled: enabled
        opacity: fades && !enabled ? 0.3 : 1
        Accessible.name: text
        contentItem: Icon {
            name: arrow.glyph
            size: arrow.glyphSize
            color: arrow.greyed ? OstrelColorsX.colors.border : OstrelColorsX.colors.textPrimary
        }
        background: Rectangle {
            radius: 10
            color: arrow.hovered && arrow.enabled ? OstrelTheme.whiteAt(0.08) : "transparent"
        }
    }

    Arrow {
        objectName: root.previousName
        width: root.buttonSize
        height: root.buttonSize
        glyph: "chevron_left"
        glyphSize: root.compact ? 20 : 24
        text: root.previousText
        onClicked: root.step(-1)
    }
    ToolButton {
        id: chip
        objectName: root.periodName
        height: root.buttonSize
        leftPadding: 12
        rightPadding: 12
        hoverEnabled: true
        text: root.label
        Accessible.name: root.label
        Accessible.description: "Pick a date"
        contentItem: Row {
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "calendar_today"
                size: root.compact ? 15 : 16
                color: OstrelColorsX.colors.accent
            }
            Text {
                objectName: root.labelName
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                font.pixelSize: root.compact ? 13 : 14
                font.bold: true
                color: OstrelColorsX.colors.textPrimary
            }
        }
        background: Rectangle {
            radius: 10
            color: Qt.rgba(1, 1, 1, chip.hovered ? 0.1 : 0.06)
            border.width: 1
            border.color: OstrelTheme.whiteAt(0.08)
        }
        onClicked: root.pickRequested()
    }
    Arrow {
        objectName: root.nextName
        width: root.buttonSize
        height: root.buttonSize
        glyph: "chevron_right"
        glyphSize: root.compact ? 20 : 24
        fades: root.fadeWhenDisabled
        text: root.nextText
        enabled: !root.atLatest
        onClicked: root.step(1)
    }
}
