import QtQuick
import QtQuick.Controls.Basic
import Pelto

// The filled accent button of every screen. While `busy` it shows a small white spinner in place
// of its text (keeping its size) and ignores presses.
Button {
    id: control

    property bool busy: false

    leftPadding: OstrelTheme.buttonPaddingHorizontal
    rightPadding: OstrelTheme.buttonPaddingHorizontal
    topPadding: OstrelTheme.buttonPaddingVertical
    bottomPadding: OstrelTheme.buttonPaddingVertical
    hoverEnabled: true
    font.pixelSize: 14
    font.weight: Font.DemiBold
    // Hidden, not removed, while busy, so the button keeps its size.
    contentItem: Text {
        text: control.text
        font: control.font
        color: OstrelTheme.filledButtonForeground
        opacity: control.busy ? 0 : control.enabled ? 1 : 0.5
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    Spinner {
        objectName: "buttonSpinner"
        anchors.centerIn: parent
        size: 18
        color: OstrelTheme.filledButtonForeground
        running: control.busy
        visible: control.busy
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 44
        radius: OstrelTheme.buttonRadius
        color: {
            const base = OstrelTheme.filledButtonBackground
            if (!control.enabled)
                return OstrelColorsX.withOpacity(base, 0.35)
            if (control.down)
                return Qt.darker(base, 1.15)
            if (control.hovered)
                return Qt.lighter(base, 1.08)
            return base
        }
    }

    // A busy button takes no second press; it keeps its enabled look.
    MouseArea {
        anchors.fill: parent
        enabled: control.busy
    }
}
