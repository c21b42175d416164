import QtQuick
import QtQuick.Layouts
import Pelto

// TODAY'S SESSIONS: how many, and the day's sessions in a horizontal strip of tiles, newest start
// first (the view's order); a hint in their place when there is none.
SectionCard {
    id: root
    objectName: "sessionsCard"

    required property reportView view
    readonly property var sessions: view.sessions

    title: "TODAY'S SESSIONS"
    figure: root.sessions.length > 0 ? String(root.sessions.length) : ""
    figureName: "sessionCount"
    figureBold: true

    ReportHScroll {
        objectName: "sessionStrip"
        visible: root.sessions.length > 0
        Layout.fillWidth: true
        model: root.sessions
        itemWidth: 340
        itemHeight: 160
        delegate: ReportSessionTile {
            required property reportSessionLine modelData
            width: 340
            height: 160
            line: modelData
        }
    }

    EmptyHint {
        objectName: "noSessions"
        visible: root.sessions.length === 0
        Layout.alignment: Qt.AlignHCenter
        compact: true
        icon: "self_improvement"
        title: "No sessions yet today"
        text: "Start a deep session to see it here"
    }
}
