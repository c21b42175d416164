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

    // One of the three period chips; the selected one is filled with the accent.
    component PeriodChip: ToolButton {
        id: chip
        property string label
        // A DashboardPeriod, kept untyped: compiled ahead of time, this Qt's comparison of the
        // state's period with an enum value fails at run time ("Type error").
        property var period
        property bool selected: false
        height: 32
        hoverEnabled: true
        leftPadding: OstrelTheme.spacingMl
        rightPadding: OstrelTheme.spacingMl
        contentItem: Text {
            text: chip.label
            font.pixelSize: OstrelTheme.fontLabel
            font.bold: true
            color: chip.selected ? OstrelTheme.white : OstrelColorsX.colors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: OstrelTheme.radiusL
            color: chip.selected ? OstrelColorsX.colors.accent
                                 : chip.hovered ? OstrelTheme.whiteAt(0.06) : "transparent"
            border.width: chip.selected ? 0 : 1
            border.color: OstrelTheme.whiteAt(0.18)
            Behavior on color { ColorAnimation { duration: 180 } }
        }
    }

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

        PeriodChip {
            objectName: "dashboardPeriod:day"
            label: "Day"
            period: DashboardPeriod.Day
            selected: root.pageState.selectedPeriod === period
            onClicked: root.controller.setSelectedPeriod(period)
        }
        PeriodChip {
            objectName: "dashboardPeriod:week"
            label: "Week"
            period: DashboardPeriod.Week
            selected: root.pageState.selectedPeriod === period
            onClicked: root.controller.setSelectedPeriod(period)
        }
        PeriodChip {
            objectName: "dashboardPeriod:month"
            label: "Month"
            period: DashboardPeriod.Month
            selected: root.pageState.selectedPeriod === period
            onClicked: root.controller.setSelectedPeriod(period)
        }
    }
}
