import QtQuick
import QtQuick.Shapes
import Pelto

// Fills its area with a gradient of the theme (the page background by default), along the
// gradient's own line: top-left to bottom-right for the dark page background.
Shape {
    id: root

    property ostrelGradient gradient: OstrelColorsX.bgGradient

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        startX: 0
        startY: 0
        fillGradient: LinearGradient {
            id: fill
            x1: root.gradient.startX * root.width
            y1: root.gradient.startY * root.height
            x2: root.gradient.endX * root.width
            y2: root.gradient.endY * root.height
        }
        PathLine { x: root.width; y: 0 }
        PathLine { x: root.width; y: root.height }
        PathLine { x: 0; y: root.height }
        PathLine { x: 0; y: 0 }
    }

    Component {
        id: stopComponent
        GradientStop {}
    }

    function rebuildStops() {
        const stops = []
        for (let i = 0; i < root.gradient.count; ++i) {
            stops.push(stopComponent.createObject(fill, {
                position: root.gradient.positionAt(i),
                color: root.gradient.colorAt(i)
            }))
        }
        fill.stops = stops
    }

    onGradientChanged: rebuildStops()
    Component.onCompleted: rebuildStops()
}
