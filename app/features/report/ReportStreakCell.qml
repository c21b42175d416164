import QtQuick
import QtQuick.Layouts
import Pelto

// One day of the STREAK card: its letter (bright on today) over a circle holding a pentagon on
// a day that met the goal, else the day's minutes, or a dot when there were none. The letter and
// the circle are centred in whatever width the row gives the cell.
Item {
    id: root

    required property streakCell cell

    implicitHeight: column.implicitHeight
    implicitWidth: 32

    ColumnLayout {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: OstrelTheme.spacingXs
        Text {
            objectName: "streakLetter"
            Layout.alignment: Qt.AlignHCenter
            text: root.cell.letter
            font.pixelSize: OstrelTheme.fontCaption
            font.bold: root.cell.today
            color: root.cell.today ? OstrelColorsX.colors.textPrimary
                                   : OstrelColorsX.colors.textMuted
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 32
            height: 32
            radius: OstrelTheme.radiusL
            color: root.cell.goalDay ? OstrelColorsX.withOpacity(OstrelColorsX.colors.orange, 0.2)
                                     : OstrelTheme.whiteAt(0.04)
            border.width: 1.5
            border.color: root.cell.goalDay ? OstrelColorsX.colors.orange
                                            : root.cell.today ? OstrelColorsX.colors.textMuted
                                                              : OstrelColorsX.colors.border
            Icon {
                anchors.centerIn: parent
                visible: root.cell.goalDay
                name: "pentagon"
                size: 16
                color: OstrelColorsX.colors.orange
            }
            Rectangle {
                anchors.centerIn: parent
                visible: !root.cell.goalDay && root.cell.minutes < 1
                width: 4
                height: 4
                radius: 2
                color: OstrelColorsX.colors.textMuted
            }
            Text {
                anchors.centerIn: parent
                visible: !root.cell.goalDay && root.cell.minutes >= 1
                text: root.cell.minutes + "m"
                font.pixelSize: OstrelTheme.fontTiny
                font.bold: true
                color: OstrelColorsX.colors.textMuted
            }
        }
    }
}
