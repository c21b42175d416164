import QtQuick

// The app frame around the four framed pages.
Item {
    id: frame
    objectName: "ostrelScaffold"

    property string location: "/home"

    signal navigate(string path)
}
