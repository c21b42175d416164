import QtQuick
import QtQuick.Controls.Basic
import Pelto

// The body every text button of the kit shares: the theme's paddings and box, a 14 px semibold
// label, hover, press, focus and activation by Space, Return or Enter, a dimmed label when
// disabled, and the label as its accessible name. A variant only gives its colours: `foreground`
// for the label, `fill` and `edge` for the box (each may follow `down` and `hovered`).
Button {
    id: control

    property color foreground: OstrelTheme.outlinedButtonForeground
    // The label's opacity; variants dim it differently when disabled.
    property real labelOpacity: enabled ? 1 : 0.4
    property color fill: "transparent"
    property color edge: "transparent"
    property real edgeWidth: 0
    property real boxWidth: 64

    leftPadding: OstrelTheme.buttonPaddingHorizontal
    rightPadding: OstrelTheme.buttonPaddingHorizontal
    topPadding: OstrelTheme.buttonPaddingVertical
    bottomPadding: OstrelTheme.buttonPaddingVertical
    hoverEnabled: true
    font.pixelSize: OstrelTheme.fontBody
    font.weight: Font.DemiBold
    Accessible.role: Accessible.Button
    Accessible.name: text

    // Space is the Button's own; Return and Enter press the focused button too, as in a dialog.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.foreground
        opacity: control.labelOpacity
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: control.boxWidth
        implicitHeight: 44
        radius: OstrelTheme.buttonRadius
        color: control.fill
        border.width: control.edgeWidth
        border.color: control.edge
    }
}
