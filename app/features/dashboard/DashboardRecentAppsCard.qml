import QtQuick
import QtQuick.Layouts
import Pelto

// "RECENT APPS": the four applications live tracking saw most recently, each with its icon (or
// its initial on a tile while there is none), its name and how often it was switched to.
SectionCard {
    id: root
    objectName: "dashboardRecentApps"

    required property DashboardController controller
    // Application ids, most recent first, and the switches per id.
    required property var recentApps
    required property var switchCounts

    // The first four apps' lines, worked out here so each line only shows what it is given.
    readonly property var lines: {
        const out = []
        const count = Math.min(4, root.recentApps.length)
        for (let i = 0; i < count; ++i) {
            const id = root.recentApps[i]
            const switches = root.switchCounts[id]
            out.push({
                iconUrl: root.controller ? root.controller.appIconUrl(id) : "",
                initial: root.controller ? root.controller.appInitial(id) : "?",
                name: root.controller ? root.controller.prettyAppName(id) : "",
                switches: switches !== undefined && switches > 0 ? switches + " switches" : ""
            })
        }
        return out
    }

    padding: OstrelTheme.spacingL
    spacing: OstrelTheme.spacingS
    title: "RECENT APPS"

    Text {
        objectName: "dashboardNoApps"
        visible: root.lines.length === 0
        text: "No apps tracked yet"
        font: OstrelTheme.bodyMedium.font
        color: OstrelColorsX.colors.textMuted
    }
    Repeater {
        model: root.lines

        delegate: RowLayout {
            id: app
            required property var modelData
            objectName: "dashboardApp"
            Layout.fillWidth: true
            spacing: OstrelTheme.spacingS

            Item {
                implicitWidth: 16
                implicitHeight: 16
                Image {
                    id: icon
                    objectName: "dashboardAppIcon"
                    anchors.fill: parent
                    source: app.modelData.iconUrl
                    sourceSize.width: 32
                    sourceSize.height: 32
                    fillMode: Image.PreserveAspectCrop
                    visible: status === Image.Ready
                }
                Rectangle {
                    objectName: "dashboardAppTile"
                    anchors.fill: parent
                    visible: icon.status !== Image.Ready
                    radius: 3.52
                    color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent, 0.1)
                    Text {
                        objectName: "dashboardAppInitial"
                        anchors.centerIn: parent
                        text: app.modelData.initial
                        // Pixel sizes are whole: 7 scaled to 7.2.
                        font.pixelSize: OstrelTheme.fontMicro
                        scale: 7.2 / OstrelTheme.fontMicro
                        font.bold: true
                        color: OstrelColorsX.colors.accent
                    }
                }
            }
            Text {
                objectName: "dashboardAppName"
                Layout.fillWidth: true
                text: app.modelData.name
                elide: Text.ElideRight
                maximumLineCount: 1
                font: OstrelTheme.bodyMedium.font
                color: OstrelColorsX.colors.textPrimary
            }
            Text {
                objectName: "dashboardAppSwitches"
                visible: text.length > 0
                text: app.modelData.switches
                font: OstrelTheme.bodySmall.font
                color: OstrelColorsX.colors.textMuted
            }
        }
    }
}
