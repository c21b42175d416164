import QtQuick
import Pelto

Item {
    objectName: "dashboardPage"
}
