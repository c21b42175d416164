import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelto

// The dashboard's heading: the title, the period navigator with its "Today" chip and the loading
// spinner, and the Day / Week / Month toggle at the right.
RowLayout {
    id: root
    objectName: "dashboardHeader"

    required property DashboardController controller
    required property dashboardState pageState
    required property dashboardView view

    // The period label was clicked: the page opens its date picker.
    signal pickRequested()

    spacing: OstrelTheme.spacingM

    ColumnLayout {
        spacing: 6

        PageHeader {
            namePrefix: "dashboard"
            title: "Focus Report"
        }

        PeriodNavigator {
            objectName: "dashboardNavigation"
            compact: true
            fadeWhenDisabled: true
            label: root.view.periodLabel
            atLatest: root.view.isCurrentPeriod
            previousText: "Previous period"
            nextText: "Next period"
            previousName: "dashboardBack"
            periodName: "dashboardDateChip"
            labelName: "dashboardPeriodLabel"
            nextName: "dashboardForward"
            onStep: delta => root.controller.stepPeriod(delta)
            onPickRequested: root.pickRequested()

            ToolButton {
                id: todayChip
                objectName: "dashboardToday"
                visible: !root.view.isCurrentPeriod
                height: 32
                hoverEnabled: true
                leftPadding: OstrelTheme.spacingM
                rightPadding: OstrelTheme.spacingM
                contentItem: Text {
                    text: "Today"
                    font.pixelSize: OstrelTheme.fontLabel
                    font.bold: true
                    color: OstrelColorsX.colors.accent
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: OstrelTheme.buttonRadius
                    color: OstrelColorsX.withOpacity(OstrelColorsX.colors.accent,
                                                     todayChip.hovered ? 0.2 : 0.12)
                }
                onClicked: root.controller.showToday()
            }
            Spinner {
                objectName: "dashboardLoading"
                anchors.verticalCenter: parent.verticalCenter
                size: 16
                color: OstrelColorsX.colors.accent
                visible: root.pageState.loading
                running: visible
            }
        }
    }

    Item {
        Layout.fillWidth: true
    }

    Row {
        objectName: "dashboardPeriodToggle"
        Layout.alignment: Qt.AlignBottom
        spacing: 6

        DashboardPeriodChip {
            id: dayChip
            objectName: "dashboardPeriod:day"
            label: "Day"
            period: DashboardPeriod.Day
            selected: root.pageState.selectedPeriod === dayChip.period
            onClicked: root.controller.setSelectedPeriod(dayChip.period)
        }
        DashboardPeriodChip {
            id: weekChip
            objectName: "dashboardPeriod:week"
            label: "Week"
            period: DashboardPeriod.Week
            selected: root.pageState.selectedPeriod === weekChip.period
            onClicked: root.controller.setSelectedPeriod(weekChip.period)
        }
        DashboardPeriodChip {
            id: monthChip
            objectName: "dashboardPeriod:month"
            label: "Month"
            period: DashboardPeriod.Month
            selected: root.pageState.selectedPeriod === monthChip.period
            onClicked: root.controller.setSelectedPeriod(monthChip.period)
        }
    }
}
