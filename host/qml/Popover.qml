pragma ComponentBehavior: Bound
import QtQuick
import Pelto

// The tray popover: the App's latest focus values, the running session's time, and the actions
// the App offers from the tray.
PanelSurface {
    id: popover
    objectName: "popover"

    property int score: 0
    property string focusState: "unknown"
    property int deepWork: 0
    property int shallow: 0
    property int switches: 0
    property bool isTracking: false
    property bool sessionActive: false
    property int remaining: 0
    property real progress: 0

    signal action(string name)

    function clock(seconds) {
        const s = Math.max(0, seconds)
        const h = Math.floor(s / 3600)
        const m = Math.floor(s % 3600 / 60)
        const rest = s % 60
        const mm = h > 0 && m < 10 ? "0" + m : "" + m
        return (h > 0 ? h + ":" : "") + mm + ":" + (rest < 10 ? "0" : "") + rest
    }

    readonly property bool hasScore: focusState !== "unknown"

    width: 340
    height: implicitHeight
    padding: 16

    // A row of the action list: an icon and a label, highlighted under the pointer.
    component MenuRow: Rectangle {
        id: row
        property string label
        property string icon
        property string actionName
        width: parent ? parent.width : 0
        height: 40
        radius: 10
        color: area.pressed ? Qt.rgba(1, 1, 1, 0.12) : area.containsMouse ? Qt.rgba(1, 1, 1, 0.06)
                                                                           : "transparent"
        Accessible.role: Accessible.Button
        Accessible.name: label

        Icon {
            id: glyph
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            name: row.icon
            size: 20
            color: OstrelColorsX.colors.textSecondary
        }
        Text {
            anchors.left: glyph.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            font: OstrelTheme.bodyMedium.font
            color: OstrelColorsX.colors.textPrimary
            elide: Text.ElideRight
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: popover.action(row.actionName)
        }
    }

    Column {
        width: parent.width
        spacing: 12

        Item {
            width: parent.width
            height: brand.implicitHeight

            Text {
                id: brand
                text: "Pelto"
                font.family: OstrelTheme.brandFontFamily
                font.pixelSize: OstrelTheme.titleMedium.pixelSize
                font.weight: Font.Bold
                color: OstrelTheme.titleMedium.color
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: popover.isTracking ? OstrelColorsX.colors.success
                                              : OstrelColorsX.colors.textMuted
                }
                Text {
                    objectName: "trackingText"
                    text: popover.isTracking ? "Tracking" : "Not tracking"
                    font: OstrelTheme.bodySmall.font
                    color: popover.isTracking ? OstrelColorsX.colors.success
                                              : OstrelColorsX.colors.textSecondary
                }
            }
        }

        // Today's focus: the score with its state, deep work and switches.
        Rectangle {
            width: parent.width
            height: focusColumn.implicitHeight + 28
            radius: 16
            color: OstrelColorsX.colors.card
            border.width: 0.5
            border.color: OstrelColorsX.colors.border

            Column {
                id: focusColumn
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 12

                Row {
                    spacing: 12
                    Text {
                        objectName: "scoreText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: popover.hasScore ? popover.score : "–"
                        font: OstrelTheme.headlineLarge.font
                        color: OstrelTheme.headlineLarge.color
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            objectName: "focusStateText"
                            text: popover.hasScore ? popover.focusState.charAt(0).toUpperCase()
                                                     + popover.focusState.slice(1)
                                                   : "No score yet"
                            font: OstrelTheme.titleMedium.font
                            color: OstrelTheme.titleMedium.color
                        }
                        Text {
                            text: "Focus score"
                            font: OstrelTheme.bodySmall.font
                            color: OstrelColorsX.colors.textSecondary
                        }
                    }
                }

                Row {
                    width: parent.width
                    Column {
                        width: parent.width / 2
                        spacing: 2
                        Text {
                            text: "DEEP WORK"
                            font: OstrelTheme.sectionLabel.font
                            color: OstrelTheme.sectionLabel.color
                        }
                        Text {
                            objectName: "deepWorkText"
                            text: popover.deepWork + " min"
                            font: OstrelTheme.titleMedium.font
                            color: OstrelTheme.titleMedium.color
                        }
                    }
                    Column {
                        width: parent.width / 2
                        spacing: 2
                        Text {
                            text: "SWITCHES"
                            font: OstrelTheme.sectionLabel.font
                            color: OstrelTheme.sectionLabel.color
                        }
                        Text {
                            objectName: "switchesText"
                            text: popover.switches
                            font: OstrelTheme.titleMedium.font
                            color: OstrelTheme.titleMedium.color
                        }
                    }
                }
            }
        }

        // The running session: its time left and how far it is.
        Rectangle {
            visible: popover.sessionActive
            width: parent.width
            height: sessionColumn.implicitHeight + 28
            radius: 16
            color: OstrelColorsX.colors.card
            border.width: 0.5
            border.color: OstrelColorsX.colors.border

            Column {
                id: sessionColumn
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 8

                Text {
                    text: "DEEP SESSION"
                    font: OstrelTheme.accentLabel.font
                    color: OstrelTheme.accentLabel.color
                }
                Text {
                    objectName: "sessionText"
                    text: popover.clock(popover.remaining) + " left"
                    font: OstrelTheme.titleLarge.font
                    color: OstrelTheme.titleLarge.color
                }
                Rectangle {
                    width: parent.width
                    height: 6
                    radius: 3
                    color: Qt.rgba(1, 1, 1, 0.10)
                    Rectangle {
                        objectName: "sessionProgress"
                        width: parent.width * Math.max(0, Math.min(1, popover.progress))
                        height: parent.height
                        radius: 3
                        color: OstrelColorsX.colors.accent
                    }
                }
            }
        }

        PrimaryButton {
            objectName: "startSessionButton"
            visible: !popover.sessionActive
            width: parent.width
            text: "Start session"
            Accessible.name: text
            topPadding: 11
            bottomPadding: 11
            focusPolicy: Qt.NoFocus
            onClicked: popover.action("startSession")
        }
        OutlinedButton {
            objectName: "endSessionButton"
            visible: popover.sessionActive
            width: parent.width
            text: "End session"
            Accessible.name: text
            topPadding: 11
            bottomPadding: 11
            focusPolicy: Qt.NoFocus
            onClicked: popover.action("endSession")
        }

        Column {
            width: parent.width

            MenuRow {
                objectName: "toggleTrackingButton"
                icon: popover.isTracking ? "pause_circle" : "play_circle"
                label: popover.isTracking ? "Pause tracking" : "Resume tracking"
                actionName: "toggleTracking"
            }
            MenuRow {
                objectName: "openDashboardButton"
                icon: "dashboard"
                label: "Open dashboard"
                actionName: "openDashboard"
            }
            Divider {
                width: parent.width
                height: 9
            }
            MenuRow {
                objectName: "quitButton"
                icon: "power_settings_new"
                label: "Quit Pelto"
                actionName: "quit"
            }
        }
    }
}
