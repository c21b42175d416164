import QtQuick
import Pelto

// The filled accent button of every screen. While `busy` it shows a small white spinner in place
// of its text (keeping its size) and ignores presses.
ButtonBase {
    id: control

    property bool busy: false

    foreground: OstrelTheme.filledButtonForeground
    // Hidden, not removed, while busy, so the button keeps its size.
    labelOpacity: busy ? 0 : enabled ? 1 : 0.5
    fill: {
        const base = OstrelTheme.filledButtonBackground
        if (!control.enabled)
            return OstrelColorsX.withOpacity(base, 0.35)
        if (control.down)
            return Qt.darker(base, 1.15)
        if (control.hovered)
            return Qt.lighter(base, 1.08)
        return base
    }

    Spinner {
        objectName: "buttonSpinner"
        anchors.centerIn: parent
        size: 18
        color: OstrelTheme.filledButtonForeground
        running: control.busy
        visible: control.busy
    }

    // A busy button takes no second press; it keeps its enabled look.
    MouseArea {
        anchors.fill: parent
        enabled: control.busy
    }
}
