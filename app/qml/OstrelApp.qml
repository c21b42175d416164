import QtQuick

// The App's root. The screens are added here as they are built.
Item {
    id: root
    objectName: "ostrelApp"
    implicitWidth: 1200
    implicitHeight: 780

    Rectangle {
        anchors.fill: parent
        color: "#0B0B0F"
    }

    Text {
        objectName: "ostrelTitle"
        anchors.centerIn: parent
        text: "Pelto"
        color: "#F5F5F7"
        font.pixelSize: 32
    }
}
