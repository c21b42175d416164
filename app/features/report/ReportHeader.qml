import QtQuick
import QtQuick.Layouts
import Pelto

// The report's header: the greeting over "Your Journey", and the day navigation at its right
// (back a day, the day: a tap asks for the date picker, forward up to today).
RowLayout {
    id: root

    required property ReportController controller
    required property reportState pageState
    required property string greeting

    // The day label was tapped: the page opens its date picker.
    signal pickRequested()

    spacing: OstrelTheme.spacingM

    PageHeader {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignBottom
        namePrefix: "report"
        title: "Your Journey"
        greeting: root.greeting
    }

    PeriodNavigator {
        Layout.alignment: Qt.AlignBottom
        label: root.pageState.periodLabel
        // Inert on today; the controller also refuses to pass today.
        atLatest: root.pageState.isCurrentPeriod
        previousText: "Previous day"
        nextText: "Next day"
        previousName: "reportPrev"
        periodName: "reportPeriod"
        labelName: "reportPeriodLabel"
        nextName: "reportNext"
        onStep: delta => {
            if (delta < 0)
                root.controller.previousDay()
            else
                root.controller.nextDay()
        }
        onPickRequested: root.pickRequested()
    }
}
