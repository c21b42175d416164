import QtQuick
import Pelto

// The upper half circle of the timer: the track, and over it from the left end the share
// `progress` (0..1) in the progress colour; no arc at all at 0.
Canvas {
    id: root

    property real progress: 0
    property color trackColor: OstrelColorsX.withOpacity(OstrelColorsX.colors.textMuted, 0.15)
    property color progressColor: OstrelColorsX.colors.orange
    readonly property real strokeWidth: 10

    onProgressChanged: requestPaint()
    onTrackColorChanged: requestPaint()
    onProgressColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const radius = (width - strokeWidth) / 2
        if (radius <= 0)
            return
        const cx = width / 2
        const cy = height - 5
        ctx.lineWidth = strokeWidth
        ctx.lineCap = "round"
        ctx.strokeStyle = trackColor
        ctx.beginPath()
        ctx.arc(cx, cy, radius, Math.PI, 2 * Math.PI, false)
        ctx.stroke()
        if (progress > 0) {
            ctx.strokeStyle = progressColor
            ctx.beginPath()
            ctx.arc(cx, cy, radius, Math.PI, Math.PI + Math.min(progress, 1) * Math.PI, false)
            ctx.stroke()
        }
    }
}
