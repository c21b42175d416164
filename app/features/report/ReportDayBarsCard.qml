import QtQuick
import QtQuick.Layouts
import Pelto

// The "YOUR DAY" card: the 24 hour bars, a tooltip for the hour under the pointer and the legend.
// Hovering only moves the tooltip; the record is never rebuilt for it.
GlassCard {
    id: root

    required property reportMetrics metrics
    // The current hour when the day shown is today, else -1.
    required property int currentHour
    property int hoveredHour: -1
    property real hoverX: 0
    readonly property alias bars: bars
    readonly property alias tooltip: tooltip
    readonly property color orange: OstrelColorsX.colors.orange
    // Counts the painter's changes (hours, current hour), so the tooltip follows a new day under
    // a pointer that did not move.
    property int barsRevision: 0

    // Where the pointer is over the bars, as the page would learn it from a move.
    function hoverAt(x: real) {
        root.hoveredHour = bars.hourAt(x)
        root.hoverX = x
    }
    // The hour's tooltip rows as a fresh array, so the rows are rebuilt whenever it is asked again
    // (the painter's list of the same length would count as the same model).
    function rowsOf(hour: int): var {
        const rows = bars.tooltipRows(hour)
        const out = []
        for (let i = 0; i < rows.length; ++i)
            out.push({ label: rows[i].label, minutes: rows[i].minutes })
        return out
    }
    function leave() {
        root.hoveredHour = -1
    }

    padding: OstrelTheme.spacingXl

    ColumnLayout {
        width: parent.width
        height: root.height - 2 * root.padding
        spacing: OstrelTheme.spacingS

        Text {
            text: "YOUR DAY"
            font: OstrelTheme.sectionLabel.font
            color: OstrelTheme.sectionLabel.color
        }

        DayBarPainter {
            id: bars
            objectName: "dayBars"
            Layout.fillWidth: true
            Layout.fillHeight: true
            hours: root.metrics.hours
            colors: OstrelColorsX.colors
            currentHour: root.currentHour
            hoveredHour: root.hoveredHour
            trackedFromHour: root.metrics.trackedFromHour

            onChanged: root.barsRevision++

            HoverHandler {
                id: hover
                onPointChanged: {
                    if (hover.hovered)
                        root.hoverAt(hover.point.position.x)
                }
                onHoveredChanged: {
                    if (!hover.hovered)
                        root.leave()
                }
            }

            Rectangle {
                id: tooltip
                objectName: "dayTooltip"
                visible: root.hoveredHour >= 0
                z: 2
                x: {
                    bars.width
                    return visible ? bars.tooltipLeft(root.hoverX) : 0
                }
                y: 4
                width: 148
                height: tipColumn.implicitHeight + 16
                radius: OstrelTheme.buttonRadius
                color: OstrelColorsX.colors.surface
                border.width: 1
                border.color: OstrelTheme.whiteAt(0.08)

                Column {
                    id: tipColumn
                    x: 10
                    y: 8
                    width: parent.width - 20
                    spacing: OstrelTheme.spacingXs

                    Text {
                        objectName: "tooltipRange"
                        text: root.hoveredHour >= 0 ? bars.hourRangeLabel(root.hoveredHour) : ""
                        font.pixelSize: OstrelTheme.fontSmall
                        font.bold: true
                        color: OstrelColorsX.colors.textPrimary
                    }
                    Repeater {
                        objectName: "tooltipRows"
                        // Read again when the day or the current hour changes under a still pointer.
                        model: {
                            root.barsRevision
                            const r = root.hoveredHour >= 0 ? root.rowsOf(root.hoveredHour) : []
                            return r
                        }
                        delegate: RowLayout {
                            id: tipRow
                            required property var modelData
                            readonly property color tone: modelData.label === "Focus"
                                                          ? OstrelColorsX.colors.accent
                                                          : modelData.label === "Fragmented"
                                                            ? OstrelColorsX.colors.orange
                                                            : OstrelColorsX.colors.success
                            width: parent ? parent.width : 0
                            spacing: 6
                            Rectangle {
                                width: 7
                                height: 7
                                radius: 3.5
                                color: tipRow.tone
                            }
                            Text {
                                objectName: "tooltipLabel"
                                Layout.fillWidth: true
                                text: tipRow.modelData.label
                                font.pixelSize: OstrelTheme.fontCaption
                                color: OstrelColorsX.colors.textSecondary
                            }
                            Text {
                                objectName: "tooltipMinutes"
                                text: tipRow.modelData.minutes + "m"
                                font.pixelSize: OstrelTheme.fontCaption
                                font.bold: true
                                color: tipRow.tone
                            }
                        }
                    }
                    Row {
                        readonly property int switches: root.hoveredHour >= 0
                                                        ? root.metrics.hours[root.hoveredHour].switches
                                                        : 0
                        visible: switches > 0
                        spacing: OstrelTheme.spacingXs
                        Icon {
                            name: "swap_horiz"
                            size: 12
                        }
                        Text {
                            objectName: "tooltipSwitches"
                            text: parent.switches + (parent.switches === 1 ? " switch" : " switches")
                            font.pixelSize: OstrelTheme.fontCaptionSmall
                            color: OstrelColorsX.colors.textMuted
                        }
                    }
                }
            }
        }

        Row {
            spacing: OstrelTheme.spacingMl
            Repeater {
                model: [
                    { label: "deep focus", tone: OstrelColorsX.colors.accent },
                    { label: "fragmented", tone: root.orange },
                    { label: "off-screen", tone: OstrelColorsX.colors.success }
                ]
                delegate: Row {
                    id: legendItem
                    required property var modelData
                    spacing: 5
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7
                        height: 7
                        radius: 3.5
                        color: legendItem.modelData.tone
                    }
                    Text {
                        text: legendItem.modelData.label
                        font.pixelSize: OstrelTheme.fontCaption
                        color: OstrelTheme.grey
                    }
                }
            }
        }
    }
}
