import QtQuick
import Pelto

// The chart strip: one bar per hour of the day or per day of the week or month, the current one
// brighter, with its label under it; a hint instead while the period has no bars.
GlassCard {
    id: root
    objectName: "dashboardChart"

    required property dashboardView view

    // What each bar's cell draws, with its place in the strip (the cells are made from these,
    // so they need nothing from outside their own line).
    readonly property var cells: {
        const bars = root.view.bars
        const width = strip.width / Math.max(1, bars.length)
        const out = []
        for (let i = 0; i < bars.length; ++i) {
            out.push({ current: bars[i].current, height: bars[i].height, label: bars[i].label,
                       width: width, inset: root.view.barSpacing })
        }
        return out
    }

    Text {
        objectName: "dashboardChartEmpty"
        width: parent.width
        height: 80
        visible: root.view.bars.length === 0
        text: "Complete a session to see your chart"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: OstrelTheme.bodyMedium.font
        color: OstrelColorsX.colors.textMuted
    }

    Row {
        id: strip
        objectName: "dashboardBars"
        x: OstrelTheme.spacingM
        width: parent.width - 2 * OstrelTheme.spacingM
        height: 80
        visible: root.view.bars.length > 0

        Repeater {
            model: root.cells

            delegate: Item {
                id: cell
                required property var modelData
                objectName: "dashboardBar"
                width: cell.modelData.width
                height: 80

                Rectangle {
                    objectName: "dashboardBarFill"
                    x: cell.modelData.inset
                    width: Math.max(1, cell.width - 2 * cell.modelData.inset)
                    height: cell.modelData.height
                    y: 56 - height
                    radius: Math.min(3, width / 2)
                    visible: height > 0
                    color: OstrelColorsX.colors.tertiary
                    // A quarter of this slate is lost on the dark glass; half still sets the
                    // current bucket apart.
                    opacity: cell.modelData.current ? 1 : 0.5
                }
                Text {
                    objectName: "dashboardBarLabel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 60
                    text: cell.modelData.label
                    font.pixelSize: OstrelTheme.fontCaptionSmall
                    font.bold: cell.modelData.current
                    color: cell.modelData.current ? OstrelColorsX.colors.textPrimary
                                                  : OstrelColorsX.colors.textMuted
                }
            }
        }
    }
}
