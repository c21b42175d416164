import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelto

// "Focus Report", the page of "/dashboard": deep-work figures for a day, a week or thirty days
// from the backend's sessions, with period navigation, a chart of minutes per hour or day, the
// period's sessions and the applications used most recently. Centred, at most 800 wide, and
// scrollable. The figures come from the registry's dashboard controller (kept for the run, so a
// later visit shows the last figures at once) unless one is given.
Item {
    id: root
    objectName: "dashboardPage"

    // The frame's wallpaper layer, which the glass cards blur.
    property Item backdrop: null
    property DashboardController controller: null
    property bool usesRegistry: true

    readonly property dashboardState pageState: controller ? controller.state : fallback.state
    // Asked again whenever the state changes: the texts also depend on the present moment.
    readonly property dashboardView view: controller ? controller.present(controller.state)
                                                     : fallback.view
    // Live tracking's application ids, most recent first, and its switches per id.
    property var recentApps: Registry.trackingService.state.recentApps
    property var switchCounts: Registry.trackingService.state.appSwitchCounts
    readonly property int recentAppCount: Math.min(4, recentApps.length)
    readonly property real contentWidth: Math.min(800, width - 48)
    readonly property alias datePicker: picker

    function switchesText(bundleId: string): string {
        const n = root.switchCounts[bundleId]
        return n !== undefined && n > 0 ? n + " switches" : ""
    }

    Component.onCompleted: {
        if (!controller && usesRegistry)
            controller = Registry.dashboardController
    }

    // Before a controller is set: an empty week, as before the first load.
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

    // The delegates below reach the page by its id (no bound component scope in this Qt).
    // qmllint disable unqualified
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
            spacing: 14

            // --- Header ------------------------------------------------------------------------

            RowLayout {
                objectName: "dashboardHeader"
                Layout.fillWidth: true
                spacing: 12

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
                        onPickRequested: picker.openAt(root.view.pickerInitialDate)

                        ToolButton {
                            id: todayChip
                            objectName: "dashboardToday"
                            visible: !root.view.isCurrentPeriod
                            height: 32
                            hoverEnabled: true
                            leftPadding: 12
                            rightPadding: 12
                            contentItem: Text {
                                text: "Today"
                                font.pixelSize: 13
                                font.bold: true
                                color: OstrelColorsX.colors.accent
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle {
                                radius: 10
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

                    Repeater {
                        model: [{ key: "day", label: "Day", period: DashboardPeriod.Day },
                                { key: "week", label: "Week", period: DashboardPeriod.Week },
                                { key: "month", label: "Month", period: DashboardPeriod.Month }]

                        delegate: ToolButton {
                            id: chip
                            required property var modelData
                            readonly property bool selected: root.pageState.selectedPeriod
                                                             === modelData.period
                            objectName: "dashboardPeriod:" + modelData.key
                            height: 32
                            hoverEnabled: true
                            leftPadding: 14
                            rightPadding: 14
                            contentItem: Text {
                                text: chip.modelData.label
                                font.pixelSize: 13
                                font.bold: true
                                color: chip.selected ? "white" : OstrelColorsX.colors.textSecondary
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle {
                                radius: 16
                                color: chip.selected ? OstrelColorsX.colors.accent
                                                     : chip.hovered ? Qt.rgba(1, 1, 1, 0.06)
                                                                    : "transparent"
                                border.width: chip.selected ? 0 : 1
                                border.color: Qt.rgba(1, 1, 1, 0.18)
                                Behavior on color { ColorAnimation { duration: 180 } }
                            }
                            onClicked: root.controller.setSelectedPeriod(chip.modelData.period)
                        }
                    }
                }
            }

            // --- Error ---------------------------------------------------------------------------

            MessageBanner {
                objectName: "dashboardError"
                Layout.fillWidth: true
                visible: root.pageState.loadFailed
                implicitHeight: 40
                radius: 12
                fillOpacity: 0.14
                leftPadding: 14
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

            // --- Big figure and the four small cards ----------------------------------------------

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 176
                spacing: 12

                GlassCard {
                    objectName: "dashboardBigFigure"
                    Layout.preferredWidth: (column.width - 12) * 3 / 5
                    Layout.fillHeight: true
                    padding: 22
                    backdrop: root.backdrop

                    ColumnLayout {
                        width: parent.width
                        spacing: 6

                        Text {
                            objectName: "dashboardCaption"
                            Layout.fillWidth: true
                            text: root.view.caption
                            elide: Text.ElideRight
                            font: OstrelTheme.sectionLabel.font
                            color: OstrelTheme.sectionLabel.color
                        }
                        Text {
                            objectName: "dashboardDeepWork"
                            text: root.view.deepWork
                            font.pixelSize: 52
                            font.bold: true
                            color: OstrelColorsX.colors.textPrimary
                        }
                        Text {
                            objectName: "dashboardSummary"
                            Layout.fillWidth: true
                            text: root.view.summary
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: root.view.hasSessions ? OstrelColorsX.colors.success
                                                         : OstrelColorsX.colors.textMuted
                        }
                    }
                }

                GridLayout {
                    objectName: "dashboardSmallCards"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    columns: 2
                    rowSpacing: 12
                    columnSpacing: 12

                    // A fixed model: the cards stay while their figures change (rebuilding
                    // glass cards on every load is costly, and this Qt's renderer leaks them).
                    Repeater {
                        model: [
                            { key: "streak", title: "DAY STREAK", caption: "day streak" },
                            { key: "longest", title: "LONGEST", caption: "longest session" },
                            { key: "average", title: "AVG/SESSION", caption: "avg session" },
                            { key: "score", title: "SCORE", caption: "" }
                        ]

                        delegate: GlassCard {
                            id: small
                            required property var modelData
                            objectName: "dashboardCard:" + modelData.key
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.preferredWidth: 1
                            padding: 12
                            backdrop: root.backdrop

                            Column {
                                width: parent.width
                                spacing: 2
                                Text {
                                    width: parent.width
                                    text: small.modelData.title
                                    elide: Text.ElideRight
                                    font.pixelSize: 10
                                    font.bold: true
                                    font.letterSpacing: 1
                                    color: OstrelColorsX.colors.textMuted
                                }
                                Text {
                                    objectName: "dashboardCardValue"
                                    width: parent.width
                                    text: small.modelData.key === "streak" ? root.view.streak
                                        : small.modelData.key === "longest" ? root.view.longest
                                        : small.modelData.key === "average" ? root.view.average
                                        : String(root.view.score)
                                    elide: Text.ElideRight
                                    font.pixelSize: 22
                                    font.bold: true
                                    color: small.modelData.key === "score"
                                           ? OstrelColorsX.colors.success
                                           : OstrelColorsX.colors.textPrimary
                                }
                                Text {
                                    objectName: "dashboardCardCaption"
                                    width: parent.width
                                    text: small.modelData.key === "score" ? root.view.scoreLabel
                                                                          : small.modelData.caption
                                    elide: Text.ElideRight
                                    font: OstrelTheme.bodySmall.font
                                    color: OstrelColorsX.colors.textSecondary
                                }
                            }
                        }
                    }
                }
            }

            // --- Chart strip ----------------------------------------------------------------------

            GlassCard {
                objectName: "dashboardChart"
                Layout.fillWidth: true
                Layout.preferredHeight: 80
                backdrop: root.backdrop

                Text {
                    objectName: "dashboardChartEmpty"
                    width: parent.width
                    height: 80
                    visible: root.view.bars.length === 0
                    text: "Complete a session to see your chart"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: OstrelTheme.bodyMedium.font
                    color: OstrelColorsX.colors.textMuted
                }

                Row {
                    id: bars
                    objectName: "dashboardBars"
                    x: 12
                    width: parent.width - 24
                    height: 80
                    visible: root.view.bars.length > 0

                    Repeater {
                        model: root.view.bars

                        delegate: Item {
                            id: cell
                            required property dashboardBar modelData
                            objectName: "dashboardBar"
                            width: bars.width / Math.max(1, root.view.bars.length)
                            height: bars.height

                            Rectangle {
                                objectName: "dashboardBarFill"
                                x: root.view.barSpacing
                                width: Math.max(1, cell.width - 2 * root.view.barSpacing)
                                height: cell.modelData.height
                                y: 56 - height
                                radius: Math.min(3, width / 2)
                                visible: height > 0
                                color: OstrelColorsX.colors.tertiary
                                // A quarter of this slate is lost on the dark glass; half still
                                // sets the current bucket apart.
                                opacity: cell.modelData.current ? 1 : 0.5
                            }
                            Text {
                                objectName: "dashboardBarLabel"
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: 60
                                text: cell.modelData.label
                                font.pixelSize: 10
                                font.bold: cell.modelData.current
                                color: cell.modelData.current ? OstrelColorsX.colors.textPrimary
                                                              : OstrelColorsX.colors.textMuted
                            }
                        }
                    }
                }
            }

            // --- Analysis, recent apps and sessions ----------------------------------------------

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 340
                spacing: 12

                SectionCard {
                    objectName: "dashboardAnalysis"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    padding: 18
                    backdrop: root.backdrop
                    spacing: 10
                    title: "FOCUS ANALYSIS"

                    Text {
                        objectName: "dashboardAnalysisText"
                        Layout.fillWidth: true
                        text: root.view.analysis
                        elide: Text.ElideRight
                        font: OstrelTheme.bodyLarge.font
                        color: OstrelColorsX.colors.textPrimary
                    }
                    Rectangle {
                        objectName: "dashboardCompletion"
                        Layout.fillWidth: true
                        implicitHeight: 6
                        radius: 3
                        color: Qt.rgba(1, 1, 1, 0.1)
                        Rectangle {
                            width: parent.width * root.view.completionRate
                            height: parent.height
                            radius: 3
                            color: OstrelColorsX.colors.success
                        }
                    }

                    Text {
                        Layout.topMargin: 8
                        visible: root.view.showBreakdown
                        text: "WEEKLY BREAKDOWN"
                        font: OstrelTheme.sectionLabel.font
                        color: OstrelTheme.sectionLabel.color
                    }
                    Repeater {
                        model: root.view.showBreakdown ? root.view.breakdown : []

                        delegate: RowLayout {
                            id: line
                            required property dashboardBreakdownLine modelData
                            objectName: "dashboardBreakdownLine"
                            Layout.fillWidth: true
                            spacing: 10
                            Text {
                                Layout.preferredWidth: 34
                                text: line.modelData.weekday
                                font: OstrelTheme.bodySmall.font
                                color: OstrelColorsX.colors.textSecondary
                            }
                            Rectangle {
                                Layout.fillWidth: true
                                implicitHeight: 6
                                radius: 3
                                color: Qt.rgba(1, 1, 1, 0.08)
                                Rectangle {
                                    width: parent.width * line.modelData.fraction
                                    height: parent.height
                                    radius: 3
                                    color: OstrelColorsX.colors.accent
                                }
                            }
                            Text {
                                objectName: "dashboardBreakdownValue"
                                Layout.preferredWidth: 52
                                horizontalAlignment: Text.AlignRight
                                text: line.modelData.value
                                font: OstrelTheme.bodySmall.font
                                color: OstrelColorsX.colors.textPrimary
                            }
                        }
                    }
                }

                ColumnLayout {
                    Layout.preferredWidth: 280
                    Layout.maximumWidth: 280
                    Layout.fillHeight: true
                    spacing: 12

                    SectionCard {
                        objectName: "dashboardRecentApps"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        padding: 16
                        backdrop: root.backdrop
                        spacing: 8
                        title: "RECENT APPS"

                        Text {
                            objectName: "dashboardNoApps"
                            visible: root.recentAppCount === 0
                            text: "No apps tracked yet"
                            font: OstrelTheme.bodyMedium.font
                            color: OstrelColorsX.colors.textMuted
                        }
                        Repeater {
                            model: root.recentApps

                            // The first four only.
                            delegate: RowLayout {
                                id: app
                                required property string modelData
                                required property int index
                                visible: index < 4
                                readonly property url iconUrl: root.controller
                                                               ? root.controller.appIconUrl(
                                                                     modelData)
                                                               : ""
                                objectName: "dashboardApp"
                                Layout.fillWidth: true
                                spacing: 8

                                Item {
                                    implicitWidth: 16
                                    implicitHeight: 16
                                    Image {
                                        id: icon
                                        objectName: "dashboardAppIcon"
                                        anchors.fill: parent
                                        source: app.iconUrl
                                        sourceSize.width: 32
                                        sourceSize.height: 32
                                        fillMode: Image.PreserveAspectCrop
                                        visible: status === Image.Ready
                                    }
                                    Rectangle {
                                        objectName: "dashboardAppTile"
                                        anchors.fill: parent
                                        visible: icon.status !== Image.Ready
                                        radius: 3.52
                                        color: OstrelColorsX.withOpacity(
                                                   OstrelColorsX.colors.accent, 0.1)
                                        Text {
                                            objectName: "dashboardAppInitial"
                                            anchors.centerIn: parent
                                            text: root.controller
                                                  ? root.controller.appInitial(app.modelData)
                                                  : "?"
                                            // Pixel sizes are whole: 7 scaled to 7.2.
                                            font.pixelSize: 7
                                            scale: 7.2 / 7
                                            font.bold: true
                                            color: OstrelColorsX.colors.accent
                                        }
                                    }
                                }
                                Text {
                                    objectName: "dashboardAppName"
                                    Layout.fillWidth: true
                                    text: root.controller
                                          ? root.controller.prettyAppName(app.modelData) : ""
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: OstrelTheme.bodyMedium.font
                                    color: OstrelColorsX.colors.textPrimary
                                }
                                Text {
                                    objectName: "dashboardAppSwitches"
                                    visible: text.length > 0
                                    text: root.switchesText(app.modelData)
                                    font: OstrelTheme.bodySmall.font
                                    color: OstrelColorsX.colors.textMuted
                                }
                            }
                        }
                    }

                    SectionCard {
                        objectName: "dashboardSessions"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        padding: 16
                        backdrop: root.backdrop
                        spacing: 8
                        title: "SESSIONS"

                        Text {
                            objectName: "dashboardNoSessions"
                            visible: root.view.sessionLines.length === 0
                            text: "🦊 No sessions yet"
                            font: OstrelTheme.bodyMedium.font
                            color: OstrelColorsX.colors.textMuted
                        }
                        ListView {
                            objectName: "dashboardSessionList"
                            Layout.fillWidth: true
                            // Five lines; a height that followed the content would make the
                            // view build its lines one layout pass at a time.
                            implicitHeight: 110
                            clip: true
                            spacing: 4
                            boundsBehavior: Flickable.StopAtBounds
                            model: root.view.sessionLines

                            delegate: RowLayout {
                                id: session
                                required property dashboardSessionLine modelData
                                objectName: "dashboardSessionLine"
                                width: ListView.view ? ListView.view.width : 0
                                spacing: 8
                                Rectangle {
                                    implicitWidth: 7
                                    implicitHeight: 7
                                    radius: 3.5
                                    color: session.modelData.completed
                                           ? OstrelColorsX.colors.accent
                                           : OstrelColorsX.colors.warning
                                }
                                Text {
                                    objectName: "dashboardSessionTitle"
                                    Layout.fillWidth: true
                                    text: session.modelData.title
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: OstrelTheme.bodyMedium.font
                                    color: OstrelColorsX.colors.textPrimary
                                }
                                Text {
                                    objectName: "dashboardSessionLength"
                                    text: session.modelData.length
                                    font: OstrelTheme.bodySmall.font
                                    color: OstrelColorsX.colors.textSecondary
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
