import QtQuick
import QtQuick.Controls.Basic
import Pelto

// One of the dashboard's Day / Week / Month chips; the selected one is filled with the accent.
ToolButton {
    id: chip

    required property string label
    // A DashboardPeriod, kept untyped: compiled ahead of time, this Qt's comparison of the state's
    // period with an enum value fails at run time ("Type error").
    required property var period
    required property bool selected

    height: 32
    hoverEnabled: true
    leftPadding: OstrelTheme.spacingMl
    rightPadding: OstrelTheme.spacingMl
    contentItem: Text {
        text: chip.label
        font.pixelSize: OstrelTheme.fontLabel
        font.bold: true
        color: chip.selected ? OstrelTheme.white : OstrelColorsX.colors.textSecondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: OstrelTheme.radiusL
        color: chip.selected ? OstrelColorsX.colors.accent
                             : chip.hovered ? OstrelTheme.whiteAt(0.06) : "transparent"
        border.width: chip.selected ? 0 : 1
        border.color: OstrelTheme.whiteAt(0.18)
        Behavior on color { ColorAnimation { duration: 180 } }
    }
}
