import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelto

// A month calendar in a popup for picking the shown day: 1 January of `firstYear` to `lastDate`,
// days outside greyed out. A tap on a day emits `picked` and closes; a tap outside closes without a change.
// Dates come in as local moments (a QDateTime), never as a QDate: QML makes a QDate a UTC
// midnight, whose local fields west of UTC name the day before.
Popup {
    id: root

    property date lastDate: new Date()
    property int firstYear: 2020
    property int shownYear: 2026
    property int shownMonth: 0

    signal picked(int year, int month, int day)

    readonly property var monthNames: ["January", "February", "March", "April", "May", "June",
        "July", "August", "September", "October", "November", "December"]
    readonly property bool atFirstMonth: shownYear <= firstYear && shownMonth === 0
    readonly property bool atLastMonth: shownYear === lastDate.getFullYear()
                                        && shownMonth === lastDate.getMonth()

    function openAt(initial: date) {
        const start = isNaN(initial.getTime()) || initial > root.lastDate ? root.lastDate : initial
        root.shownYear = start.getFullYear()
        root.shownMonth = start.getMonth()
        root.open()
    }
    function step(months: int) {
        const index = root.shownYear * 12 + root.shownMonth + months
        root.shownYear = Math.trunc(index / 12)
        root.shownMonth = index % 12
    }
    function selectable(year: int, month: int, day: int): bool {
        const last = root.lastDate
        const key = year * 10000 + month * 100 + day
        return key >= root.firstYear * 10000 + 1
               && key <= last.getFullYear() * 10000 + last.getMonth() * 100 + last.getDate()
    }

    modal: true
    focus: true
    padding: 14
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 16
        color: OstrelColorsX.colors.surface
        border.width: 1
        border.color: OstrelTheme.whiteAt(0.1)
    }

    // The grid's day cells reach the grid by its id (no bound component scope in this Qt).
    // qmllint disable deferred-property-id
    contentItem: ColumnLayout {
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "pickerPrevMonth"
                enabled: !root.atFirstMonth
                Accessible.name: "Previous month"
                contentItem: Icon {
                    name: "chevron_left"
                    color: parent.enabled ? OstrelColorsX.colors.textPrimary
                                          : OstrelColorsX.colors.border
                }
                background: Item {}
                onClicked: root.step(-1)
            }
            Text {
                objectName: "pickerMonth"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.monthNames[root.shownMonth] + " " + root.shownYear
                font.pixelSize: 14
                font.bold: true
                color: OstrelColorsX.colors.textPrimary
            }
            ToolButton {
                objectName: "pickerNextMonth"
                enabled: !root.atLastMonth
                Accessible.name: "Next month"
                contentItem: Icon {
                    name: "chevron_right"
                    color: parent.enabled ? OstrelColorsX.colors.textPrimary
                                          : OstrelColorsX.colors.border
                }
                background: Item {}
                onClicked: root.step(1)
            }
        }

        DayOfWeekRow {
            Layout.fillWidth: true
            delegate: Text {
                required property string shortName
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 11
                color: OstrelColorsX.colors.textMuted
            }
        }

        MonthGrid {
            id: grid
            objectName: "pickerGrid"
            Layout.preferredWidth: 280
            Layout.preferredHeight: 220
            year: root.shownYear
            month: root.shownMonth

            signal dayPicked(int year, int month, int day)

            function selectable(year: int, month: int, day: int): bool {
                return root.selectable(year, month, day)
            }

            onDayPicked: (year, month, day) => {
                root.picked(year, month, day)
                root.close()
            }

            delegate: Rectangle {
                id: dayCell
                required property var model
                readonly property bool inMonth: model.month === grid.month
                // qmllint disable unqualified
                readonly property bool selectable: inMonth
                                                   && grid.selectable(model.year, model.month,
                                                                      model.day)
                // qmllint enable unqualified
                objectName: "pickerDay" + (inMonth ? model.day : "")
                radius: 8
                color: dayMouse.containsMouse && selectable ? OstrelTheme.whiteAt(0.1) : "transparent"

                Text {
                    anchors.centerIn: parent
                    text: dayCell.model.day
                    font.pixelSize: 13
                    color: !dayCell.inMonth ? "transparent"
                                            : dayCell.selectable ? OstrelColorsX.colors.textPrimary
                                                                 : OstrelColorsX.colors.border
                }
                MouseArea {
                    id: dayMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: dayCell.selectable
                    onClicked: {
                        // qmllint disable unqualified
                        grid.dayPicked(dayCell.model.year, dayCell.model.month,
                                       dayCell.model.day)
                        // qmllint enable unqualified
                    }
                }
            }
        }
    }
}
