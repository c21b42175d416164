import QtQuick
import QtQuick.Layouts
import Pelto

// One day of the STREAK card: its letter over a circle holding a pentagon on a day that met the
// goal, else the day's minutes, or a dot when there were none; the colours come with the cell
// (ReportRules). The letter and the circle are centred in whatever width the row gives the cell.
Item {
    id: root

    required property reportStreakCellView cell
    readonly property streakCell day: cell.day

    implicitHeight: column.implicitHeight
    implicitWidth: 32

    ColumnLayout {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: OstrelTheme.spacingXs
        Text {
            objectName: "streakLetter"
            Layout.alignment: Qt.AlignHCenter
            text: root.day.letter
            font.pixelSize: OstrelTheme.fontCaption
            font.bold: root.day.today
            color: root.cell.letterTone
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 32
            height: 32
            radius: OstrelTheme.radiusL
            color: root.cell.fill
            border.width: 1.5
            border.color: root.cell.ring
            Icon {
                anchors.centerIn: parent
                visible: root.day.goalDay
                name: "pentagon"
                size: 16
                color: OstrelColorsX.colors.orange
            }
            Rectangle {
                anchors.centerIn: parent
                visible: !root.day.goalDay && root.day.minutes < 1
                width: 4
                height: 4
                radius: 2
                color: OstrelColorsX.colors.textMuted
            }
            Text {
                anchors.centerIn: parent
                visible: !root.day.goalDay && root.day.minutes >= 1
                text: root.cell.minutes
                font.pixelSize: OstrelTheme.fontTiny
                font.bold: true
                color: OstrelColorsX.colors.textMuted
            }
        }
    }
}
