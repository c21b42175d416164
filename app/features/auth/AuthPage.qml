import QtQuick

// The sign-in page of "/auth".
Item {
    id: page
    objectName: "authPage"
}
