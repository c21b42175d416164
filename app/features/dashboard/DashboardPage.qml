import QtQuick
import QtQuick.Layouts
import Pelto

// "Focus Report", the page of "/dashboard": deep-work figures for a day, a week or thirty days
// from the backend's sessions, with period navigation, a chart of minutes per hour or day, the
// period's sessions and the applications used most recently. Centred, at most 800 wide, and
// scrollable. The page lays out the cards; each card shows the part of the figures it is given.
Item {
    id: root
    objectName: "dashboardPage"

    // The frame's wallpaper layer, which the glass cards blur.
    property Item backdrop: null
    // The registry's controller is kept for the run, so a later visit shows the last figures at
    // once; whoever makes the page may give another.
    property DashboardController controller: Registry.dashboardController
    // Live tracking's application ids, most recent first, and its switches per id.
    property var recentApps: Registry.trackingService.state.recentApps
    property var switchCounts: Registry.trackingService.state.appSwitchCounts

    readonly property dashboardState pageState: controller ? controller.state : fallback.state
    // Asked again whenever the state changes: the texts also depend on the present moment.
    readonly property dashboardView view: controller ? controller.present(controller.state)
                                                     : fallback.view
    readonly property real contentWidth: Math.min(800, width - 48)
    readonly property alias datePicker: picker

    // Without a controller: an empty week, as before the first load.
    QtObject {
        id: fallback
        property dashboardState state
        property dashboardView view
    }

    DatePicker {
        id: picker
        objectName: "dashboardDatePicker"
        firstYear: 2024
        lastDate: root.view.pickerLastDate
        onPicked: (year, month, day) => {
            if (root.controller)
                root.controller.pickDate(year, month + 1, day)
        }
    }

    Flickable {
        id: flick
        objectName: "dashboardScroll"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.height + 40
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: (flick.width - width) / 2
            y: 6
            width: root.contentWidth
            spacing: OstrelTheme.spacingMl

            DashboardHeader {
                Layout.fillWidth: true
                controller: root.controller
                pageState: root.pageState
                view: root.view
                onPickRequested: picker.openAt(root.view.pickerInitialDate)
            }

            MessageBanner {
                objectName: "dashboardError"
                Layout.fillWidth: true
                visible: root.pageState.loadFailed
                implicitHeight: 40
                radius: OstrelTheme.radiusM
                fillOpacity: 0.14
                leftPadding: OstrelTheme.spacingMl
                rightPadding: 6
                verticalPadding: 0
                maximumLineCount: 1
                icon: "cloud_off"
                text: "Could not load your sessions"
                font: OstrelTheme.bodyMedium.font
                textColor: OstrelColorsX.colors.textPrimary
                actionText: "Retry"
                actionName: "dashboardRetry"
                onAction: root.controller.reload()
            }

            DashboardFigures {
                Layout.fillWidth: true
                Layout.preferredHeight: 176
                view: root.view
                backdrop: root.backdrop
            }

            DashboardChart {
                Layout.fillWidth: true
                Layout.preferredHeight: 80
                view: root.view
                backdrop: root.backdrop
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 340
                spacing: OstrelTheme.spacingM

                DashboardAnalysisCard {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    view: root.view
                    backdrop: root.backdrop
                }

                ColumnLayout {
                    Layout.preferredWidth: 280
                    Layout.maximumWidth: 280
                    Layout.fillHeight: true
                    spacing: OstrelTheme.spacingM

                    DashboardRecentAppsCard {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        controller: root.controller
                        recentApps: root.recentApps
                        switchCounts: root.switchCounts
                        backdrop: root.backdrop
                    }
                    DashboardSessionsCard {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        view: root.view
                        backdrop: root.backdrop
                    }
                }
            }
        }
    }
}
