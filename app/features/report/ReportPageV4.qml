import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelto

// "Your Journey": the daily report of one day, today at first. A header with the greeting and the
// day navigation, then the today, insights and milestones panels in a scroll view with its own
// thumb. Fills its parent. The record comes from a report controller of its own (one per shown
// page, so leaving and coming back starts again at today); it refreshes every 60 seconds and
// hovering the day bars never rebuilds it.
Item {
    id: root
    objectName: "reportPage"

    // The page's background layer, for the glass cards' blur.
    property Item backdrop: null
    // Made from the registry when the page is complete, unless one was given.
    property ReportController controller: null
    property bool createsController: true

    readonly property reportState pageState: controller ? controller.state : emptyState.state
    readonly property reportMetrics metrics: pageState.metrics
    readonly property reportView view: pageState.view
    // The side padding follows the window, not the page (the frame's sidebar is not counted out).
    property real windowWidth: Window.window ? Window.window.width : width
    readonly property real panelH: windowWidth > 1400 ? windowWidth * 0.12
                                                      : windowWidth > 1100 ? windowWidth * 0.08 : 52
    readonly property real scrollFraction: flick.scrollFraction
    readonly property color orange: "#E87A3E"
    readonly property alias flickable: flick
    readonly property alias dayBars: dayBarsCard
    readonly property alias datePicker: picker

    function tint(c: color, a: real): color {
        return Qt.rgba(c.r, c.g, c.b, a)
    }
    Component.onCompleted: {
        if (!controller && createsController)
            controller = Registry.createReportController(root)
    }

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
        text: "Could not load data"
        font: OstrelTheme.bodyLarge.font
        color: OstrelColorsX.colors.textSecondary
    }

    Column {
        objectName: "reportEmpty"
        anchors.centerIn: parent
        visible: !root.pageState.hasError && root.pageState.isEmpty
        spacing: 10

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "hourglass_empty"
            size: 48
            color: OstrelColorsX.colors.textMuted
        }
        Text {
            objectName: "reportEmptyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No sessions yet"
            font: OstrelTheme.titleLarge.font
            color: OstrelColorsX.colors.textPrimary
        }
        Text {
            objectName: "reportEmptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: "Complete your first focus session\nto see your data here."
            font: OstrelTheme.bodyMedium.font
            color: OstrelColorsX.colors.textSecondary
        }
    }

    // --- Body ------------------------------------------------------------------------------------

    Item {
        id: body
        objectName: "reportBody"
        anchors.fill: parent
        visible: root.pageState.hasData && !root.pageState.hasError
                 && !root.pageState.isEmpty

        RowLayout {
            id: header
            x: root.panelH
            y: 6
            width: parent.width - 2 * root.panelH
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                spacing: 2

                Text {
                    objectName: "reportGreeting"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    // Asked again whenever the controller publishes, so at least once a minute.
                    text: {
                        root.pageState
                        return Registry.journeyGreeting()
                    }
                    font: OstrelTheme.bodyMedium.font
                    color: root.tint(OstrelColorsX.colors.textPrimary, 0.7)
                }
                Text {
                    objectName: "reportTitle"
                    text: "Your Journey"
                    font.pixelSize: 30
                    font.bold: true
                    color: OstrelColorsX.colors.textPrimary
                }
            }

            // Day navigation: back a day, the day (a tap picks a date), forward up to today.
            Row {
                id: periodBar
                Layout.alignment: Qt.AlignBottom
                spacing: 4

                ToolButton {
                    id: prevButton
                    objectName: "reportPrev"
                    width: 36
                    height: 36
                    contentItem: Icon {
                        name: "chevron_left"
                        color: OstrelColorsX.colors.textPrimary
                    }
                    background: Rectangle {
                        radius: 10
                        color: prevButton.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                    }
                    onClicked: root.controller.previousDay()
                }
                ToolButton {
                    id: periodButton
                    objectName: "reportPeriod"
                    height: 36
                    contentItem: Row {
                        spacing: 6
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "calendar_today"
                            size: 16
                            color: OstrelColorsX.colors.accent
                        }
                        Text {
                            objectName: "reportPeriodLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.pageState.periodLabel
                            font.pixelSize: 14
                            font.bold: true
                            color: OstrelColorsX.colors.textPrimary
                        }
                    }
                    leftPadding: 12
                    rightPadding: 12
                    background: Rectangle {
                        radius: 10
                        color: Qt.rgba(1, 1, 1, periodButton.hovered ? 0.1 : 0.06)
                        border.width: 1
                        border.color: Qt.rgba(1, 1, 1, 0.08)
                    }
                    onClicked: picker.openAt(root.pageState.selectedDate)
                }
                ToolButton {
                    id: nextButton
                    objectName: "reportNext"
                    width: 36
                    height: 36
                    // Inert on today; the controller also refuses to pass today.
                    enabled: !root.pageState.isCurrentPeriod
                    contentItem: Icon {
                        name: "chevron_right"
                        color: root.pageState.isCurrentPeriod ? OstrelColorsX.colors.border
                                                                : OstrelColorsX.colors.textPrimary
                    }
                    background: Rectangle {
                        radius: 10
                        color: nextButton.hovered && nextButton.enabled ? Qt.rgba(1, 1, 1, 0.08)
                                                                         : "transparent"
                    }
                    onClicked: root.controller.nextDay()
                }
            }
        }

        Flickable {
            id: flick
            objectName: "reportScroll"

            readonly property real scrollFraction: {
                const extent = contentHeight - height
                return extent > 0 ? Math.max(0, Math.min(1, contentY / extent)) : 0
            }

            anchors.top: header.bottom
            anchors.topMargin: 10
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
                spacing: 14

                // --- Today panel ---------------------------------------------------------------

                GlassCard {
                    id: heroCard
                    objectName: "heroCard"
                    width: parent.width
                    padding: 22
                    backdrop: root.backdrop

                    readonly property int total: root.metrics.heroTotalMin

                    ColumnLayout {
                        width: parent.width
                        spacing: 10

                        Text {
                            text: "TODAY"
                            font: OstrelTheme.sectionLabel.font
                            color: OstrelTheme.sectionLabel.color
                        }

                        RowLayout {
                            visible: heroCard.total !== 0
                            Layout.fillWidth: true
                            spacing: 16

                            ColumnLayout {
                                spacing: 2
                                ReportCountUp {
                                    id: heroCount
                                    value: heroCard.total
                                }
                                Text {
                                    objectName: "heroTotal"
                                    readonly property int minutes: Math.round(heroCount.shown)
                                    text: minutes === 0 ? "—" : Durations.text(minutes)
                                    font.pixelSize: 48
                                    font.bold: true
                                    color: OstrelColorsX.colors.textPrimary
                                }
                                Text {
                                    text: "focus reclaimed"
                                    font: OstrelTheme.bodyMedium.font
                                    color: OstrelColorsX.colors.textSecondary
                                }
                            }

                            Item {
                                Layout.fillWidth: true
                            }

                            ColumnLayout {
                                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                                spacing: 2
                                Text {
                                    objectName: "heroAvg"
                                    Layout.alignment: Qt.AlignRight
                                    text: root.view.avgSession
                                    font.pixelSize: 22
                                    font.bold: true
                                    color: OstrelColorsX.colors.textPrimary
                                }
                                Text {
                                    Layout.alignment: Qt.AlignRight
                                    text: "avg session"
                                    font: OstrelTheme.bodySmall.font
                                    color: OstrelColorsX.colors.textMuted
                                }
                                Row {
                                    objectName: "heroTrend"
                                    Layout.alignment: Qt.AlignRight
                                    visible: root.metrics.hasChangePct
                                    spacing: 4
                                    readonly property bool falling: root.metrics.changePct < 0
                                    readonly property color tone: falling
                                                                  ? OstrelColorsX.colors.danger
                                                                  : OstrelColorsX.colors.success
                                    Icon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: parent.falling ? "trending_down" : "trending_up"
                                        size: 16
                                        color: parent.tone
                                    }
                                    Text {
                                        objectName: "heroChange"
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: root.view.change
                                        font.pixelSize: 13
                                        font.bold: true
                                        color: parent.tone
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "vs yesterday"
                                        font.pixelSize: 11
                                        color: OstrelColorsX.colors.textMuted
                                    }
                                }
                            }
                        }

                        Text {
                            objectName: "heroNoData"
                            visible: heroCard.total === 0
                            text: "No focus data yet — start using your device"
                            font: OstrelTheme.bodyMedium.font
                            color: OstrelColorsX.colors.textSecondary
                        }

                        Text {
                            objectName: "heroSplit"
                            visible: heroCard.total > 0 && root.metrics.dayMin > 0
                                     && root.metrics.agentOffSessionMin > 0
                            text: root.view.split
                            font.pixelSize: 11
                            color: OstrelColorsX.colors.textMuted
                        }
                    }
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

                    readonly property bool showPatterns: root.view.showPatterns
                    readonly property bool showLeak: root.view.showLeak

                    visible: showPatterns || showLeak
                    width: parent.width
                    height: visible ? 200 : 0
                    spacing: 14

                    FlippableCard {
                        objectName: "patternsCard"
                        visible: patternsRow.showPatterns
                        Layout.fillWidth: true
                        Layout.preferredWidth: 2
                        Layout.fillHeight: true
                        title: "PATTERNS"
                        backText: "Your danger window is the time of day you most often break focus. The distraction list shows which apps pull you away most."

                        GlassCard {
                            height: patternsRow.height
                            padding: 18
                            backdrop: root.backdrop

                            ColumnLayout {
                                width: parent.width
                                height: patternsRow.height - 36
                                spacing: 4

                                Text {
                                    text: "PATTERNS"
                                    font: OstrelTheme.sectionLabel.font
                                    color: OstrelTheme.sectionLabel.color
                                }
                                Item { Layout.fillHeight: true }
                                Text {
                                    objectName: "dangerLabel"
                                    visible: root.metrics.dangerLabel !== ""
                                    text: root.metrics.dangerLabel
                                    font.pixelSize: 22
                                    font.bold: true
                                    color: root.orange
                                }
                                Text {
                                    visible: root.metrics.dangerLabel !== ""
                                    text: "danger window"
                                    font.pixelSize: 11
                                    color: OstrelColorsX.colors.textMuted
                                }
                                Row {
                                    Layout.topMargin: 6
                                    visible: root.metrics.avgSwitches > 0
                                    spacing: 6
                                    Text {
                                        objectName: "avgSwitches"
                                        anchors.baseline: switchesLabel.baseline
                                        text: root.metrics.avgSwitches
                                        font.pixelSize: 20
                                        font.bold: true
                                        color: OstrelColorsX.colors.textPrimary
                                    }
                                    Text {
                                        id: switchesLabel
                                        text: "switches / session"
                                        font.pixelSize: 11
                                        color: OstrelColorsX.colors.textMuted
                                    }
                                }
                                Repeater {
                                    model: root.view.distractions
                                    delegate: RowLayout {
                                        id: distraction
                                        required property reportDistractionLine modelData
                                        Layout.fillWidth: true
                                        spacing: 6
                                        Rectangle {
                                            width: 7
                                            height: 7
                                            radius: 3.5
                                            color: distraction.modelData.tone
                                        }
                                        Text {
                                            objectName: "distractionApp"
                                            Layout.fillWidth: true
                                            text: distraction.modelData.app
                                            elide: Text.ElideRight
                                            font.pixelSize: 12
                                            color: OstrelColorsX.colors.textSecondary
                                        }
                                        Text {
                                            objectName: "distractionCount"
                                            text: distraction.modelData.count
                                            font.pixelSize: 12
                                            font.bold: true
                                            color: OstrelColorsX.colors.textPrimary
                                        }
                                    }
                                }
                            }
                        }
                    }

                    FlippableCard {
                        id: leakCard
                        objectName: "leakCard"
                        visible: patternsRow.showLeak
                        Layout.fillWidth: true
                        Layout.preferredWidth: 3
                        Layout.fillHeight: true
                        title: "WHY YOU BREAK"
                        backText: "Based on Vantrell's 4 concentration leaks: Boredom (task too easy), Energy (fatigue/timing), Urge (habit loops), and External (notifications). Pelto diagnoses which leak dominates your pattern."

                        readonly property reportLeakView leak: root.view.leak
                        readonly property color tone: leak.tone

                        GlassCard {
                            height: patternsRow.height
                            padding: 18
                            backdrop: root.backdrop

                            ColumnLayout {
                                width: parent.width
                                height: patternsRow.height - 36
                                spacing: 4

                                Row {
                                    spacing: 6
                                    Icon {
                                        objectName: "leakIcon"
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: leakCard.leak.icon
                                        size: 16
                                        color: leakCard.tone
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "WHY YOU BREAK"
                                        font: OstrelTheme.sectionLabel.font
                                        color: OstrelTheme.sectionLabel.color
                                    }
                                }
                                Item { Layout.fillHeight: true }
                                Text {
                                    objectName: "leakType"
                                    text: leakCard.leak.type
                                    font.pixelSize: 22
                                    font.bold: true
                                    color: OstrelColorsX.colors.textPrimary
                                }
                                Text {
                                    objectName: "leakEvidence"
                                    Layout.fillWidth: true
                                    text: leakCard.leak.evidence
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font.pixelSize: 12
                                    color: OstrelColorsX.colors.textSecondary
                                }
                                Rectangle {
                                    Layout.fillWidth: true
                                    Layout.topMargin: 4
                                    implicitHeight: tip.implicitHeight + 12
                                    radius: 8
                                    color: root.tint(leakCard.tone, 0.12)
                                    Text {
                                        id: tip
                                        objectName: "leakTip"
                                        x: 8
                                        y: 6
                                        width: parent.width - 16
                                        text: leakCard.leak.tip
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        font.pixelSize: 12
                                        font.italic: true
                                        color: leakCard.tone
                                    }
                                }
                            }
                        }
                    }
                }

                GlassCard {
                    id: sessionsCard
                    objectName: "sessionsCard"
                    width: parent.width
                    padding: 20
                    backdrop: root.backdrop

                    // Newest start first.
                    readonly property var sessions: root.view.sessions

                    Column {
                        width: parent.width
                        spacing: 12

                        RowLayout {
                            width: parent.width
                            Text {
                                Layout.fillWidth: true
                                text: "TODAY'S SESSIONS"
                                font: OstrelTheme.sectionLabel.font
                                color: OstrelTheme.sectionLabel.color
                            }
                            Text {
                                objectName: "sessionCount"
                                visible: sessionsCard.sessions.length > 0
                                text: sessionsCard.sessions.length
                                font.pixelSize: 13
                                font.bold: true
                                color: OstrelColorsX.colors.textMuted
                            }
                        }

                        ReportHScroll {
                            objectName: "sessionStrip"
                            visible: sessionsCard.sessions.length > 0
                            width: parent.width
                            model: sessionsCard.sessions
                            itemWidth: 340
                            itemHeight: 160
                            delegate: ReportSessionTile {
                                required property reportSessionLine modelData
                                width: 340
                                height: 160
                                line: modelData
                            }
                        }

                        Column {
                            objectName: "noSessions"
                            visible: sessionsCard.sessions.length === 0
                            width: parent.width
                            spacing: 6
                            Icon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: "self_improvement"
                                size: 32
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "No sessions yet today"
                                font: OstrelTheme.bodyMedium.font
                                color: OstrelColorsX.colors.textMuted
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "Start a deep session to see it here"
                                font: OstrelTheme.bodySmall.font
                                color: OstrelColorsX.colors.textMuted
                            }
                        }
                    }
                }

                // --- Insights panel ------------------------------------------------------------

                ReportInsightsPanel {
                    objectName: "insightsPanel"
                    width: parent.width
                    backdrop: root.backdrop
                    pageState: root.pageState
                }

                // --- Milestones panel ----------------------------------------------------------

                GlassCard {
                    objectName: "milestonesPanel"
                    width: parent.width
                    padding: 20
                    backdrop: root.backdrop

                    Column {
                        width: parent.width
                        spacing: 12

                        RowLayout {
                            width: parent.width
                            Text {
                                Layout.fillWidth: true
                                text: "MILESTONES"
                                font: OstrelTheme.sectionLabel.font
                                color: OstrelTheme.sectionLabel.color
                            }
                            Text {
                                objectName: "milestonesReached"
                                text: root.pageState.reachedMilestones + " / 6"
                                font.pixelSize: 13
                                color: OstrelColorsX.colors.textMuted
                            }
                        }

                        ListView {
                            objectName: "milestoneList"
                            width: parent.width
                            height: 180
                            orientation: ListView.Horizontal
                            spacing: 10
                            clip: true
                            boundsBehavior: Flickable.DragAndOvershootBounds
                            model: root.pageState.milestones
                            delegate: ReportMilestoneCard {
                                required property milestoneData modelData
                                width: 150
                                height: 180
                                milestone: modelData
                            }
                        }
                    }
                }
            }
        }

        // The page's own scroll thumb over the right edge of the scroll area.
        Rectangle {
            id: thumbTrack
            objectName: "reportThumbTrack"
            anchors.right: flick.right
            anchors.rightMargin: 4
            y: flick.y + 12
            width: 3
            height: Math.max(0, flick.height - 24)
            radius: 1.5
            color: root.tint(OstrelColorsX.colors.border, 0.12)

            Rectangle {
                objectName: "reportThumb"
                width: 3
                height: 40
                radius: 1.5
                y: root.scrollFraction * Math.max(0, thumbTrack.height - 40)
                color: root.tint(OstrelColorsX.colors.accent, root.scrollFraction >= 1 ? 0.2 : 0.5)
            }
        }
    }

    ReportDatePicker {
        id: picker
        // qmllint disable type
        lastDate: root.pageState.pickerLastDate
        // qmllint enable type
        onPicked: (year, month, day) => root.controller.pickDate(year, month + 1, day)
    }
}
