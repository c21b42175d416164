import QtQuick
import QtQuick.Shapes
import Pelto

// The provider's mark for its sign-in button, drawn in black at any size (no icon font carries
// it).
Shape {
    id: mark

    ShapePath {
        fillColor: OstrelTheme.black
        strokeColor: "transparent"
        scale: Qt.size(mark.width / 24, mark.height / 24)
        PathSvg {
            path: "M16.37 12.75c-.03-2.6 2.12-3.85 2.22-3.91-1.21-1.77-3.09-2.01-3.76-2.04"
                  + "-1.6-.16-3.12.94-3.93.94-.81 0-2.06-.92-3.39-.89-1.74.03-3.35 1.01-4.25"
                  + " 2.57-1.81 3.14-.46 7.79 1.3 10.34.86 1.25 1.89 2.65 3.24 2.6 1.3-.05"
                  + " 1.79-.84 3.36-.84 1.57 0 2.01.84 3.39.81 1.4-.03 2.28-1.27 3.14-2.52"
                  + " .99-1.45 1.4-2.85 1.42-2.92-.03-.01-2.72-1.04-2.74-4.14z"
                  + "M13.8 5.11c.72-.87 1.2-2.08 1.07-3.29-1.03.04-2.28.69-3.02 1.56"
                  + "-.66.77-1.24 2-1.09 3.18 1.15.09 2.32-.58 3.04-1.45z"
        }
    }
}
