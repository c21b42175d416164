import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Pelto

// The frame of every dialog: a 16-radius surface box, centred over a dimmed window, with the
// title (17, semibold) on top and the message (15, secondary) under it. Further children follow
// the message; put the actions in `footer`.
Dialog {
    id: control

    property string message: ""

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: OstrelTheme.spacingXxl
    topPadding: title.length > 0 ? 12 : 24
    // As wide as its content within 320..520, and never wider than the window allows.
    width: Math.min(Math.max(implicitWidth, 320), 520, parent ? parent.width - 48 : 520)

    background: Rectangle {
        radius: OstrelTheme.dialogRadius
        color: OstrelTheme.dialogBackground
        border.width: 0.5
        border.color: OstrelColorsX.colors.border
    }

    header: Text {
        visible: control.title.length > 0
        text: control.title
        font: OstrelTheme.dialogTitle.font
        color: OstrelTheme.dialogTitle.color
        leftPadding: OstrelTheme.spacingXxl
        rightPadding: OstrelTheme.spacingXxl
        topPadding: OstrelTheme.spacingXxl
        wrapMode: Text.Wrap
    }

    contentItem: Column {
        spacing: OstrelTheme.spacingL
    }

    Text {
        objectName: "dialogMessage"
        visible: control.message.length > 0
        width: control.availableWidth
        text: control.message
        font: OstrelTheme.dialogContent.font
        color: OstrelTheme.dialogContent.color
        wrapMode: Text.Wrap
        lineHeight: 1.2
    }

    Overlay.modal: Rectangle {
        color: OstrelColorsX.colors.scrim
    }
}
