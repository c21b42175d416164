pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Pelto

// The nudge's face, drawn as the mood it names: "happy" smiles with soft eyes, "concerned"
// raises worried brows over a slight frown, "alert" opens wide eyes and mouth. Any other state
// reads as "happy".
Item {
    id: root
    objectName: "avatar"

    property string mood: "happy"

    readonly property string face: mood === "concerned" || mood === "alert" ? mood : "happy"
    readonly property color skin: face === "alert" ? OstrelColorsX.colors.danger
                                : face === "concerned" ? OstrelColorsX.colors.warning
                                : OstrelColorsX.colors.success
    readonly property color ink: OstrelColorsX.colors.background
    width: 56
    height: 56

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.skin
        // A light from the top left, so the face reads as round rather than as a flat dot.
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.lighter(root.skin, 1.18) }
            GradientStop { position: 1; color: Qt.darker(root.skin, 1.12) }
        }
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.25)
    }

    // The features, drawn on the face's 56-pixel grid.
    Item {
        width: 56
        height: 56

        // Eyes: round dots, taller and wider when alarmed.
        Repeater {
            model: [20, 36]
            Rectangle {
                required property int modelData
                readonly property real size: root.face === "alert" ? 8 : 6
                x: modelData - size / 2
                y: (root.face === "alert" ? 24 : 25) - size / 2
                width: size
                height: root.face === "happy" ? size * 1.15 : size
                radius: size / 2
                color: root.ink
            }
        }

        // Happy: an upward curve of the mouth, corners lifted.
        Shape {
            objectName: "smile"
            anchors.fill: parent
            visible: root.face === "happy"
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeColor: root.ink
                strokeWidth: 3.2
                capStyle: ShapePath.RoundCap
                fillColor: "transparent"
                startX: 18
                startY: 33
                PathQuad { x: 38; y: 33; controlX: 28; controlY: 44 }
            }
        }

        // Concerned: brows raised at their inner ends, and a slight frown.
        Shape {
            objectName: "frown"
            anchors.fill: parent
            visible: root.face === "concerned"
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeColor: root.ink
                strokeWidth: 2.6
                capStyle: ShapePath.RoundCap
                fillColor: "transparent"
                startX: 14
                startY: 18
                PathLine { x: 23; y: 15 }
                PathMove { x: 33; y: 15 }
                PathLine { x: 42; y: 18 }
            }
            ShapePath {
                strokeColor: root.ink
                strokeWidth: 3.2
                capStyle: ShapePath.RoundCap
                fillColor: "transparent"
                startX: 21
                startY: 40
                PathQuad { x: 35; y: 40; controlX: 28; controlY: 35 }
            }
        }

        // Alert: brows high and level, and an open mouth.
        Shape {
            objectName: "gasp"
            anchors.fill: parent
            visible: root.face === "alert"
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeColor: root.ink
                strokeWidth: 2.6
                capStyle: ShapePath.RoundCap
                fillColor: "transparent"
                startX: 15
                startY: 14
                PathQuad { x: 25; y: 14; controlX: 20; controlY: 11 }
                PathMove { x: 31; y: 14 }
                PathQuad { x: 41; y: 14; controlX: 36; controlY: 11 }
            }
        }
        Rectangle {
            visible: root.face === "alert"
            x: 28 - 5
            y: 34
            width: 10
            height: 12
            radius: 5
            color: root.ink
        }
    }
}
