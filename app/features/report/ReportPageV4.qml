import QtQuick
import QtQuick.Layouts
import Pelto

// "Your Journey": the daily report of one day, today at first. A header with the greeting and the
// day navigation, then the today, insights and milestones panels in a scroll view with its own
// thumb. Fills its parent. The record comes from a report controller of its own (one per shown
// page, so leaving and coming back starts again at today); it refreshes every 60 seconds and
// hovering the day bars never rebuilds it. This file only lays the cards out.
Item {
    id: root
    objectName: "reportPage"

    // The page's own controller; whoever makes the page may give another.
    property ReportController controller: Registry.createReportController(root)
    // Asked again whenever the controller publishes, so at least once a minute.
    readonly property string greeting: {
        root.pageState
        return Registry.journeyGreeting()
    }

    // The page's background layer, for the glass cards' blur.
    property Item backdrop: null

    readonly property reportState pageState: controller ? controller.state : emptyState.state
    readonly property reportMetrics metrics: pageState.metrics
    readonly property reportView view: pageState.view
    // The side padding follows the window, not the page (the frame's sidebar is not counted out).
    property real windowWidth: Window.window ? Window.window.width : width
    readonly property real panelH: OstrelTheme.pageSidePadding(windowWidth)
    readonly property real scrollFraction: thumb.fraction
    readonly property alias flickable: flick
    readonly property alias dayBars: dayBarsCard
    readonly property alias datePicker: picker

    // The state shown before a controller is set: loading.
    QtObject {
        id: emptyState
        property reportState state
    }

    // --- Loading, error and empty views ----------------------------------------------------------

    Spinner {
        objectName: "reportSpinner"
        anchors.centerIn: parent
        size: 28
        color: OstrelColorsX.colors.accent
        visible: root.pageState.loading && !root.pageState.hasError
        running: visible
    }

    Text {
        objectName: "reportError"
        anchors.centerIn: parent
        visible: root.pageState.hasError
        text: root.pageState.errorText
        font: OstrelTheme.bodyLarge.font
        color: OstrelColorsX.colors.textSecondary
    }

    EmptyHint {
        objectName: "reportEmpty"
        anchors.centerIn: parent
        visible: !root.pageState.hasError && root.pageState.isEmpty
        icon: "hourglass_empty"
        title: "No sessions yet"
        text: "Complete your first focus session\nto see your data here."
    }

    // --- Body ------------------------------------------------------------------------------------

    Item {
        id: body
        objectName: "reportBody"
        anchors.fill: parent
        visible: root.pageState.hasData && !root.pageState.hasError
                 && !root.pageState.isEmpty

        ReportHeader {
            id: header
            x: root.panelH
            y: 6
            width: parent.width - 2 * root.panelH
            controller: root.controller
            pageState: root.pageState
            greeting: root.greeting
            onPickRequested: picker.openAt(root.pageState.selectedDate)
        }

        Flickable {
            id: flick
            objectName: "reportScroll"

            anchors.top: header.bottom
            anchors.topMargin: OstrelTheme.spacingSm
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            contentWidth: width
            contentHeight: panels.height + 40
            boundsBehavior: Flickable.DragAndOvershootBounds

            Column {
                id: panels
                x: root.panelH
                width: flick.width - 2 * root.panelH
                spacing: OstrelTheme.spacingMl

                // --- Today panel ---------------------------------------------------------------

                ReportTodayCard {
                    width: parent.width
                    backdrop: root.backdrop
                    metrics: root.metrics
                    view: root.view
                }

                ReportDayBarsCard {
                    id: dayBarsCard
                    objectName: "dayBarsCard"
                    width: parent.width
                    height: 200
                    backdrop: root.backdrop
                    metrics: root.metrics
                    currentHour: root.pageState.currentHour
                }

                // PATTERNS (2 shares) and WHY YOU BREAK (3 shares), when there is anything to say.
                RowLayout {
                    id: patternsRow
                    objectName: "patternsRow"
                    visible: root.view.showPatterns || root.view.showLeak
                    width: parent.width
                    height: visible ? 200 : 0
                    spacing: OstrelTheme.spacingMl

                    ReportPatternsCard {
                        visible: root.view.showPatterns
                        Layout.fillWidth: true
                        Layout.preferredWidth: 2
                        Layout.fillHeight: true
                        backdrop: root.backdrop
                        metrics: root.metrics
                        view: root.view
                    }

                    ReportLeakCard {
                        visible: root.view.showLeak
                        Layout.fillWidth: true
                        Layout.preferredWidth: 3
                        Layout.fillHeight: true
                        backdrop: root.backdrop
                        leak: root.view.leak
                    }
                }

                ReportSessionsCard {
                    width: parent.width
                    backdrop: root.backdrop
                    view: root.view
                }

                // --- Insights panel ------------------------------------------------------------

                ReportInsightsPanel {
                    objectName: "insightsPanel"
                    width: parent.width
                    backdrop: root.backdrop
                    pageState: root.pageState
                }

                // --- Milestones panel ----------------------------------------------------------

                ReportMilestonesCard {
                    width: parent.width
                    backdrop: root.backdrop
                    pageState: root.pageState
                }
            }
        }

        // The page's own scroll thumb over the right edge of the scroll area.
        ScrollThumb {
            id: thumb
            flickable: flick
            namePrefix: "report"
            trackOpacity: 0.12
        }
    }

    DatePicker {
        id: picker
        // qmllint disable type
        lastDate: root.pageState.pickerLastDate
        // qmllint enable type
        onPicked: (year, month, day) => root.controller.pickDate(year, month + 1, day)
    }
}
