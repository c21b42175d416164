import QtQuick
import QtTest
import Pelto
import "PageItems.js" as PageItems

// The daily report page over report controllers of its own (ReportFixture: a known full day
// yesterday, no session at all, or a database that cannot be opened), on the registry's fake
// clock. Screens go to <build>/screens on the xcb run.
ViewTestCase {
    id: testCase
    name: "ReportPage"
    width: 1280
    height: 800
    when: windowShown
    visible: true

    readonly property var months: ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
        "Oct", "Nov", "Dec"]

    Component {
        id: hostComponent

        Item {
            id: host
            width: 1280
            height: 800

            property alias page: page
            // The fixture's controller, made by the test; none until then.
            property ReportController controller: null
            property date today

            Item {
                id: backdrop
                anchors.fill: parent
                OstrelGradientBackground { anchors.fill: parent }
            }
            ReportPageV4 {
                id: page
                anchors.fill: parent
                backdrop: backdrop
                controller: host.controller
                windowWidth: host.width
            }
        }
    }

    // A page as the frame makes it: its controller comes from the registry.
    Component {
        id: registryHostComponent

        Item {
            width: 1280
            height: 800

            property alias page: page

            ReportPageV4 {
                id: page
                anchors.fill: parent
            }
        }
    }

    Component {
        id: stripComponent

        ReportHScroll {
            width: 800
            itemWidth: 340
            itemHeight: 160
            delegate: Rectangle {
                width: 340
                height: 160
                color: "gray"
            }
        }
    }

    function makePage(kind, width) {
        const host = createTemporaryObject(hostComponent, testCase, { width: width || 1280 })
        host.controller = ReportFixture.controller(kind, host)
        tryVerify(() => !host.page.pageState.loading && !host.page.pageState.building, 20000)
        host.today = host.page.pageState.selectedDate
        // The X pointer stays where the last test left it: off the bars.
        mouseMove(host, 2, 2)
        return host
    }
    function item(host, name) {
        const found = findChild(host.page, name)
        verify(found !== null, "no item " + name)
        return found
    }
    function texts(host, name) {
        return PageItems.texts(host.page, name)
    }
    // The label of the date `daysAgo` before the host's today (by the registry's fake clock).
    function dayLabel(host, daysAgo) {
        const d = new Date(host.today.getTime())
        d.setDate(d.getDate() - daysAgo)
        return d.getDate() + " " + months[d.getMonth()]
    }

    function stepBack(host, days) {
        for (let i = 0; i < days; ++i)
            host.page.controller.previousDay()
        tryVerify(() => !host.page.pageState.building && host.page.pageState.hasData, 20000)
    }
    function shoot(host, name) {
        if (!TestScreens.enabled())
            return
        waitForRendering(host)
        grabImage(host).save(TestScreens.path(name))
    }

    function test_registryGivesEachPageItsOwnController() {
        const first = createTemporaryObject(registryHostComponent, testCase)
        verify(first.page.controller !== null)
        compare(first.page.pageState.periodLabel, "Today")
        compare(item(first, "reportNext").enabled, false)
        const second = createTemporaryObject(registryHostComponent, testCase)
        verify(second.page.controller !== first.page.controller)
    }

    function test_fullDay() {
        const host = makePage("fixture")
        compare(item(host, "reportPeriodLabel").text, "Today")
        stepBack(host, 1)
        compare(item(host, "reportPeriodLabel").text, dayLabel(host, 1))
        compare(item(host, "reportTitle").text, "Your Journey")
        verify(item(host, "reportGreeting").text.length > 0)

        // Hero: 50 + 12 + 60 + 25 + 3 session minutes, no agent; 45m average of the completed
        // ones; against 40 minutes the day before.
        tryCompare(item(host, "heroTotal"), "text", "2h 30m", 3000)
        compare(item(host, "heroAvg").text, "45m")
        compare(item(host, "heroChange").text, "+275%")
        verify(item(host, "heroTrend").visible)
        verify(!item(host, "heroSplit").visible)
        verify(!item(host, "heroNoData").visible)

        // Sessions, newest first.
        compare(item(host, "sessionCount").text, "5")
        const strip = item(host, "sessionStrip")
        compare(strip.list.count, 5)
        const starts = texts(host, "sessionStart")
        compare(starts.slice(0, 3), ["8:07 PM", "4:20 PM", "2:00 PM"])
        const durations = texts(host, "sessionDuration")
        compare(durations.slice(0, 3), ["3m", "25m", "1h 0m"])

        // Insights.
        tryCompare(item(host, "refocusRate"), "text", "67%", 3000)
        compare(item(host, "refocusSummary").text, "2 of 3 drifts refocused")
        compare(item(host, "refocusBack").text, "2 back")
        compare(item(host, "refocusLost").text, "1 lost")
        compare(item(host, "earlyQuits").text, "1 quit before 5m")
        // The best block is the 50-minute session without switches; 40 minutes the day before.
        tryCompare(item(host, "bestBlock"), "text", "50", 3000)
        verify(item(host, "muscleComparison").visible)
        compare(item(host, "muscleComparisonText").text, "+10m vs previous")

        // The danger window counts every kept session: the cancelled 10:30 one and the 9:00
        // hour next to it win the tie against the later hours.
        verify(item(host, "patternsRow").visible)
        compare(item(host, "dangerLabel").text, "9 AM–11 AM")
        verify(!findChild(host.page, "leakCard").visible)

        // Milestones: the longest session is 60 minutes, 262 minutes in all.
        const counts = texts(host, "milestoneCount")
        compare(counts.length, 6)
        compare(counts[1], "23 / 23")
        compare(counts[2], "60 / 60")
        compare(counts[3], "4 / 100")
        compare(counts[4], "67 / 80")
        compare(item(host, "milestonesReached").text,
                host.page.pageState.reachedMilestones + " / 6")
        verify(host.page.pageState.reachedMilestones >= 2)

        shoot(host, "report-full-day")
        const flick = host.page.flickable
        flick.contentY = findChild(host.page, "sessionsCard").y
        shoot(host, "report-full-day-sessions")
        flick.contentY = flick.contentHeight - flick.height
        tryCompare(host.page, "scrollFraction", 1)
        shoot(host, "report-full-day-insights")
    }

    // The same sessions with yesterday's agent database (ReportFixture "agent"): one row a minute
    // in the editor from 11:00 to 14:00 and 17:00 to 18:00, broken by chat (11:03, 12:30, 13:55,
    // 17:02, 18:00), a video (12:00, 17:30) and music (13:10 to 13:40).
    function test_fullDayWithAgentData() {
        const host = makePage("agent")
        stepBack(host, 1)

        // Hero: 150 session minutes and the agent's productive minutes of the hours without a
        // session, 11, 12, 13 and 17 o'clock: 59 + 57 + 25 + 58.
        tryCompare(item(host, "heroTotal"), "text", "5h 49m", 3000)
        verify(item(host, "heroSplit").visible)
        compare(item(host, "heroSplit").text, "2h 30m in session  ·  3h 19m off session")

        // PATTERNS: the sessions' danger window and switches; the distractions without the
        // editor, which was switched into most (7 times) but is productive.
        verify(item(host, "patternsRow").visible)
        compare(item(host, "dangerLabel").text, "9 AM–11 AM")
        compare(item(host, "avgSwitches").text, "2")
        compare(texts(host, "distractionApp"), ["Discord", "YouTube", "Spotify"])
        compare(texts(host, "distractionCount"), ["5x", "2x", "1x"])

        // WHY YOU BREAK: five checks of the chat (60) tie four quick check-and-returns (60);
        // the urge comes first. Energy (5 of 8 distractions after 13:00: 50) and boredom (two
        // exits within 5 minutes: 20) follow.
        verify(item(host, "leakCard").visible)
        compare(item(host, "leakType").text, "Urge Leak")
        compare(item(host, "leakEvidence").text, "Checked Discord 5 times today")
        compare(item(host, "leakTip").text,
                "The pull is real — sit with it for 30 seconds before switching.")
        compare(item(host, "leakIcon").name, "repeat")
        compare(host.page.pageState.metrics.leaks.map(l => l.type + " " + l.score),
                ["Urge Leak 60", "External Leak 60", "Energy Leak 50", "Boredom Leak 20"])

        // FOCUS MUSCLE: the agent's 56 minutes in the editor (11:04 to 12:00) beat the
        // 50-minute session; the comparison with the day before stays on sessions.
        tryCompare(item(host, "bestBlock"), "text", "56", 3000)
        compare(item(host, "muscleComparisonText").text, "+10m vs previous")

        // The milestones count sessions only: the same as without the agent.
        const counts = texts(host, "milestoneCount")
        compare(counts.length, 6)
        compare(counts[1], "23 / 23")
        compare(counts[2], "60 / 60")
        compare(counts[3], "4 / 100")
        compare(counts[4], "67 / 80")
        compare(item(host, "milestonesReached").text,
                host.page.pageState.reachedMilestones + " / 6")

        shoot(host, "report-full-day-agent")

        // An hour of the agent's: 59 minutes in the editor, 1 in the chat, two switches.
        const card = host.page.dayBars
        const bars = card.bars
        hover(bars, bars.width * 11.5 / 24, bars.height / 2)
        tryCompare(card, "hoveredHour", 11)
        const labels = PageItems.texts(card.tooltip, "tooltipLabel")
        compare(labels, ["Focus", "Fragmented"])
        const minutes = PageItems.texts(card.tooltip, "tooltipMinutes")
        compare(minutes, ["59m", "1m"])
        compare(findChild(card.tooltip, "tooltipSwitches").text, "2 switches")
        shoot(host, "report-full-day-agent-tooltip")
        mouseMove(host, 5, 5)
    }

    function test_dayWithoutSessions() {
        const host = makePage("fixture")
        stepBack(host, 6)
        verify(item(host, "reportBody").visible)
        verify(item(host, "heroNoData").visible)
        compare(item(host, "heroNoData").text, "No focus data yet — start using your device")
        verify(item(host, "noSessions").visible)
        // The danger window is drawn from all sessions, so it stays on an empty day.
        verify(item(host, "patternsRow").visible)
        compare(item(host, "refocusRate").text, "—")
        compare(item(host, "refocusSummary").text, "No drifts detected")
        verify(!item(host, "refocusDetail").visible)
        shoot(host, "report-empty-day")
    }

    function test_noSessionAtAllShowsTheEmptyView() {
        const host = makePage("empty")
        verify(item(host, "reportEmpty").visible)
        verify(!item(host, "reportBody").visible)
        compare(item(host, "reportEmptyTitle").text, "No sessions yet")
        compare(item(host, "reportEmptyText").text,
                "Complete your first focus session\nto see your data here.")
        shoot(host, "report-no-sessions")
    }

    function test_loadingShowsOnlyTheSpinner() {
        // No controller yet: the first list has not come.
        const host = createTemporaryObject(hostComponent, testCase)
        verify(item(host, "reportSpinner").visible)
        verify(!item(host, "reportBody").visible)
        verify(!item(host, "reportEmpty").visible)
        verify(!item(host, "reportError").visible)
    }

    function test_unreadableSessionsShowTheError() {
        const host = makePage("broken")
        verify(item(host, "reportError").visible)
        compare(item(host, "reportError").text, "Could not load data")
        verify(!item(host, "reportBody").visible)
        verify(!item(host, "reportEmpty").visible)
    }

    function test_dayStepping() {
        const host = makePage("fixture")
        const page = host.page
        const today = page.pageState.selectedDate
        const next = item(host, "reportNext")
        compare(page.pageState.periodLabel, "Today")
        compare(next.enabled, false)

        click(item(host, "reportPrev"))
        tryVerify(() => page.pageState.periodLabel === dayLabel(host, 1), 20000, "periodLabel")
        const back = page.pageState.selectedDate
        compare(back.getHours(), today.getHours())
        compare(back.getMinutes(), today.getMinutes())
        compare(next.enabled, true)

        click(next)
        tryVerify(() => page.pageState.periodLabel === "Today", 20000, "periodLabel")
        compare(page.pageState.selectedDate.getTime(), today.getTime())
        compare(next.enabled, false)
        // Inert on today: a click changes nothing.
        click(next)
        compare(page.pageState.periodLabel, "Today")
        compare(page.pageState.selectedDate.getTime(), today.getTime())
    }

    // Picks `day` (a Date) in the page's picker as a person does: opens it on the day's month
    // and clicks the day.
    function pick(host, day) {
        const page = host.page
        click(item(host, "reportPeriod"))
        tryVerify(() => page.datePicker.opened, 5000)
        page.datePicker.shownYear = day.getFullYear()
        page.datePicker.shownMonth = day.getMonth()
        const cell = findChild(page.datePicker.contentItem, "pickerDay" + day.getDate())
        verify(cell !== null)
        click(cell)
        // A click that missed the day leaves the picker open: said apart from a wrong date.
        tryVerify(() => !page.datePicker.opened, 5000, "the picker closes on a day's click")
    }

    function test_pickingADateShowsItFromMidnight() {
        const host = makePage("fixture")
        const page = host.page
        click(item(host, "reportPeriod"))
        tryVerify(() => page.datePicker.opened, 5000)
        // Days after today cannot be picked.
        const tomorrow = new Date(host.today.getTime())
        tomorrow.setDate(tomorrow.getDate() + 1)
        verify(!page.datePicker.selectable(tomorrow.getFullYear(), tomorrow.getMonth(),
                                           tomorrow.getDate()))
        verify(page.datePicker.selectable(2020, 0, 1))
        verify(!page.datePicker.selectable(2019, 11, 31))
        page.datePicker.close()
        tryVerify(() => !page.datePicker.opened, 5000)

        // Today first, from its midnight; then an earlier day is shown, from its own.
        pick(host, host.today)
        tryVerify(() => page.pageState.periodLabel === "Today"
                  && page.pageState.selectedDate.getHours() === 0, 20000, "today from midnight")
        const picked = new Date(host.today.getTime())
        picked.setDate(picked.getDate() - 3)
        pick(host, picked)
        tryVerify(() => page.pageState.periodLabel === dayLabel(host, 3), 20000, "periodLabel")
        compare(page.pageState.selectedDate.getHours(), 0)
        compare(page.pageState.selectedDate.getMinutes(), 0)

        // Previous and next from there keep midnight.
        page.controller.previousDay()
        tryVerify(() => page.pageState.periodLabel === dayLabel(host, 4), 20000, "periodLabel")
        compare(page.pageState.selectedDate.getHours(), 0)
        page.controller.nextDay()
        tryVerify(() => page.pageState.periodLabel === dayLabel(host, 3), 20000, "periodLabel")
        compare(page.pageState.selectedDate.getHours(), 0)
    }

    // The hours the day bars draw as off-screen.
    function offScreenHours(host) {
        const bars = host.page.dayBars.bars
        const out = []
        for (let h = 0; h < 24; ++h) {
            if (bars.tooltipRows(h).some(row => row.label === "Off-screen"))
                out.push(h)
        }
        return out
    }

    // The agent's records begin yesterday at 11:00, its first day: an hour with nothing counts
    // as off-screen only from then on, and the day before it has no off-screen hour at all.
    function test_offScreenOnlyFromTheAgentsFirstRecord() {
        const host = makePage("agent")
        stepBack(host, 1)
        tryCompare(item(host, "heroTotal"), "text", "5h 49m", 3000)
        compare(host.page.pageState.metrics.trackedFromHour, 11)
        const yesterday = offScreenHours(host)
        verify(yesterday.length > 0)
        verify(yesterday.every(h => h >= 11), "off-screen before the first record: " + yesterday)
        // Nothing at 3 PM between the 2 PM session and the 4 PM one.
        verify(yesterday.indexOf(15) >= 0)
        const card = host.page.dayBars
        hover(card.bars, card.bars.width * 15.5 / 24, card.bars.height / 2)
        tryCompare(card, "hoveredHour", 15)
        const labels = PageItems.texts(card.tooltip, "tooltipLabel")
        compare(labels, ["Off-screen"])
        const minutes = PageItems.texts(card.tooltip, "tooltipMinutes")
        compare(minutes, ["60m"])
        mouseMove(host, 5, 5)
        tryCompare(card, "hoveredHour", -1)
        shoot(host, "report-agent-first-day")

        stepBack(host, 1)
        compare(host.page.pageState.periodLabel, dayLabel(host, 2))
        compare(host.page.pageState.metrics.trackedFromHour, 24)
        compare(offScreenHours(host), [])
        shoot(host, "report-before-the-agent")
    }

    // The picker's last date is today in the local zone: west of UTC, where a date handed over
    // as a QDate reads as the evening before, today can still be picked and its month reached.
    function test_pickerReachesToday() {
        const host = makePage("fixture")
        const page = host.page
        stepBack(host, 1)
        const today = host.today
        verify(page.datePicker.selectable(today.getFullYear(), today.getMonth(), today.getDate()))
        click(item(host, "reportPeriod"))
        tryVerify(() => page.datePicker.opened, 5000)
        page.datePicker.shownYear = today.getFullYear()
        page.datePicker.shownMonth = today.getMonth()
        verify(page.datePicker.atLastMonth)
        const cell = findChild(page.datePicker.contentItem, "pickerDay" + today.getDate())
        verify(cell !== null)
        // The month's days take their places when the grid is next laid out.
        waitUntilStill(cell)
        shoot(host, "report-picker-today")
        click(cell)
        tryVerify(() => page.pageState.periodLabel === "Today", 20000, "periodLabel")
        verify(!page.datePicker.opened)
        compare(page.pageState.selectedDate.getDate(), today.getDate())
    }

    // 7 September 2025 begins at 01:00 in Santiago: the clocks skip its midnight. A step onto it
    // from another date's midnight lands on its first moment, and the picker opens on its month.
    // (Elsewhere the same steps land on midnight.)
    function test_steppingIntoAMidnightGap_data() {
        return [
            { tag: "back", from: [2025, 9, 8], forward: false },
            { tag: "forward", from: [2025, 9, 6], forward: true },
        ]
    }
    function test_steppingIntoAMidnightGap(data) {
        const host = makePage("fixture")
        const page = host.page
        // A run whose clock stands on an earlier date (the 6 September run) cannot step there.
        if (TestClock.localDate() < "2025-09-08")
            skip("the clock stands before 8 September 2025")
        page.controller.pickDate(data.from[0], data.from[1], data.from[2])
        if (data.forward)
            page.controller.nextDay()
        else
            page.controller.previousDay()
        tryVerify(() => !page.pageState.building && page.pageState.hasData, 20000)
        compare(page.pageState.periodLabel, "7 Sep")
        const selected = page.pageState.selectedDate
        verify(!isNaN(selected.getTime()), "a valid moment")
        compare(selected.getFullYear(), 2025)
        compare(selected.getMonth(), 8)
        compare(selected.getDate(), 7)
        verify(selected.getHours() <= 1)
        click(item(host, "reportPeriod"))
        tryVerify(() => page.datePicker.opened, 5000)
        compare(findChild(page.datePicker.contentItem, "pickerMonth").text, "September 2025")
        page.datePicker.close()
        tryVerify(() => !page.datePicker.opened, 5000)
    }

    function test_hoverTooltip() {
        const host = makePage("fixture")
        stepBack(host, 1)
        const card = host.page.dayBars
        const bars = card.bars
        const tip = card.tooltip
        verify(!tip.visible)

        const y = bars.height / 2
        hover(bars, 2, y)
        tryCompare(card, "hoveredHour", 0)
        verify(tip.visible)
        compare(tip.x, 0)
        compare(findChild(tip, "tooltipRange").text, "12 AM – 1 AM")

        hover(bars, bars.width - 2, y)
        tryCompare(card, "hoveredHour", 23)
        compare(tip.x, bars.width - 148)
        compare(findChild(tip, "tooltipRange").text, "11 PM – 12 AM")

        // 2 PM held a 60-minute session; a past hour with nothing is off-screen.
        hover(bars, bars.width * 14.5 / 24, y)
        tryCompare(card, "hoveredHour", 14)
        compare(findChild(tip, "tooltipRange").text, "2 PM – 3 PM")
        tryCompare(item(host, "heroTotal"), "text", "2h 30m", 3000)
        const labels = PageItems.texts(tip, "tooltipLabel")
        verify(labels.length > 0)
        verify(labels.indexOf("Off-screen") < 0)
        shoot(host, "report-hover-tooltip")

        // Without any record of the agent's, an hour with nothing is merely empty.
        hover(bars, bars.width * 3.5 / 24, y)
        tryCompare(card, "hoveredHour", 3)
        const offLabels = PageItems.texts(tip, "tooltipLabel")
        compare(offLabels, [])

        mouseMove(host, 5, 5)
        tryCompare(card, "hoveredHour", -1)
        verify(!tip.visible)
    }

    function test_tooltipFollowsTheDayUnderAStillPointer() {
        const host = makePage("fixture")
        const card = host.page.dayBars
        const bars = card.bars
        const y = bars.height / 2
        // 4 PM today is still to come: no row.
        hover(bars, bars.width * 16.5 / 24, y)
        tryCompare(card, "hoveredHour", 16)
        const before = PageItems.texts(card.tooltip, "tooltipLabel")
        compare(before, [])

        // Yesterday at 4 PM held the 25-minute session.
        stepBack(host, 1)
        compare(card.hoveredHour, 16)
        const labels = PageItems.texts(card.tooltip, "tooltipLabel")
        compare(labels, ["Focus"])
        const minutes = PageItems.texts(card.tooltip, "tooltipMinutes")
        compare(minutes, ["25m"])
        compare(findChild(card.tooltip, "tooltipSwitches").text, "1 switch")
    }

    function test_narrowWindow() {
        const host = makePage("fixture", 900)
        stepBack(host, 1)
        compare(host.page.panelH, 52)
        tryCompare(item(host, "heroTotal"), "text", "2h 30m", 3000)
        shoot(host, "report-narrow-900")
    }

    function test_narrowWindowWithAgentData() {
        const host = makePage("agent", 900)
        stepBack(host, 1)
        tryCompare(item(host, "heroTotal"), "text", "5h 49m", 3000)
        verify(item(host, "leakCard").visible)
        verify(item(host, "patternsCard").visible)
        shoot(host, "report-narrow-900-agent")
    }

    function test_sessionStripIndicator_data() {
        return [
            { tag: "one session: no indicator", count: 1, indicator: false },
            { tag: "four sessions: a quarter", count: 4, indicator: true },
        ]
    }
    function test_sessionStripIndicator(data) {
        const model = []
        for (let i = 0; i < data.count; ++i)
            model.push(i)
        const strip = createTemporaryObject(stripComponent, testCase, { model: model })
        const track = findChild(strip, "hscrollTrack")
        compare(track.parent.visible, data.indicator)
        if (!data.indicator)
            return
        compare(track.width, 320)
        const thumb = findChild(strip, "hscrollThumb")
        compare(thumb.width, 80)
        compare(thumb.x, 0)
        // Scrolled to the end, the thumb sits at the track's right end.
        strip.list.positionViewAtEnd()
        tryCompare(strip, "fraction", 1)
        compare(thumb.x, 240)
    }

    function test_sidePadding_data() {
        return [
            { tag: "1500", width: 1500, padding: 180 },
            { tag: "1200", width: 1200, padding: 96 },
            { tag: "1100", width: 1100, padding: 52 },
        ]
    }
    function test_sidePadding(data) {
        const host = createTemporaryObject(hostComponent, testCase, { width: data.width })
        compare(host.page.panelH, data.padding)
    }

    function test_refreshRebuildsEveryMinute() {
        const host = makePage("fixture")
        stepBack(host, 1)
        const before = host.page.pageState.metrics.dayMin
        TestClock.advanceSeconds(60)
        tryVerify(() => !host.page.pageState.building, 20000)
        compare(host.page.pageState.metrics.dayMin, before)
        compare(item(host, "reportPeriodLabel").text, dayLabel(host, 1))
    }
}
