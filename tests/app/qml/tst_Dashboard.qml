import QtQuick
import QtTest
import Pelto
import "PageItems.js" as PageItems

// The "Focus Report" page over dashboard controllers of its own (DashboardFixture: a user with a
// known month of sessions up to the registry's fake today, or a controller whose loads fail).
// Screens of the three periods go to <build>/screens on the xcb run.
ViewTestCase {
    id: testCase
    name: "Dashboard"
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
            property DashboardController controller: null

            Item {
                id: backdrop
                anchors.fill: parent
                VideoBackground {
                    anchors.fill: parent
                    variant: "frame"
                    veil: true
                }
            }
            DashboardPage {
                id: page
                anchors.fill: parent
                anchors.topMargin: 28
                backdrop: backdrop
                controller: host.controller
            }
        }
    }

    // The page as the frame makes it, with the registry's controller.
    Component {
        id: registryHostComponent

        Item {
            width: 1280
            height: 800

            property alias page: page

            Item {
                id: backdrop
                anchors.fill: parent
                VideoBackground {
                    anchors.fill: parent
                    variant: "frame"
                    veil: true
                }
            }
            DashboardPage {
                id: page
                anchors.fill: parent
                anchors.topMargin: 28
                backdrop: backdrop
            }
        }
    }

    Component {
        id: frameComponent
        OstrelScaffold {
            width: 1280
            height: 800
            location: "/dashboard"
        }
    }

    function makePage(kind) {
        const host = createTemporaryObject(hostComponent, testCase)
        host.controller = DashboardFixture.controller(kind, host.page)
        settle(host)
        return host
    }
    function settle(host) {
        tryVerify(() => !host.page.pageState.loading, 20000)
    }
    function item(host, name) {
        const found = findChild(host.page, name)
        verify(found !== null, "no item " + name)
        return found
    }
    // The texts of the visible items called `name`, in tree order.
    function texts(host, name) {
        return PageItems.texts(host.page, name)
    }
    function visibleItems(host, name) {
        return PageItems.visibleItems(host.page, name)
    }
    function shortDate(d) {
        return months[d.getMonth()] + " " + d.getDate()
    }
    function daysBefore(d, days) {
        const out = new Date(d.getTime())
        out.setDate(out.getDate() - days)
        return out
    }
    function choose(host, key) {
        click(item(host, "dashboardPeriod:" + key))
        settle(host)
    }
    function shoot(host, name) {
        if (!TestScreens.enabled())
            return
        // The selected chip's fill has finished its change.
        const key = ["day", "week", "month"][host.page.pageState.selectedPeriod]
        const chip = item(host, "dashboardPeriod:" + key)
        tryVerify(() => Qt.colorEqual(chip.background.color, OstrelColorsX.colors.accent), 3000)
        waitForRendering(host)
        grabImage(host).save(TestScreens.path(name))
    }

    // The picker's last date is today in the local zone, also west of UTC; picking today from
    // another day comes back to it.
    function test_pickerReachesToday() {
        const host = makePage("fixture")
        const page = host.page
        const today = page.pageState.anchorDate
        choose(host, "day")
        click(item(host, "dashboardBack"))
        settle(host)
        verify(page.datePicker.selectable(today.getFullYear(), today.getMonth(), today.getDate()))
        click(item(host, "dashboardDateChip"))
        tryVerify(() => page.datePicker.opened, 5000)
        compare(page.datePicker.shownMonth, daysBefore(today, 1).getMonth())
        page.datePicker.shownYear = today.getFullYear()
        page.datePicker.shownMonth = today.getMonth()
        verify(page.datePicker.atLastMonth)
        waitForRendering(host)
        const cell = findChild(page.datePicker.contentItem, "pickerDay" + today.getDate())
        verify(cell !== null)
        shoot(host, "dashboard-picker-today")
        click(cell)
        settle(host)
        verify(!page.datePicker.opened)
        compare(texts(host, "dashboardPeriodLabel"), ["Today, " + shortDate(today)])
        compare(item(host, "dashboardCaption").text, "TODAY")
    }

    // 7 September 2025 begins at 01:00 in Santiago, where the clocks skip its midnight: picked,
    // or reached a month on from 7 August, it is that day (not today), and the picker opens on
    // its month. (Elsewhere the same steps land on midnight.)
    function test_midnightGapDay() {
        // A run whose clock stands on an earlier date (the 6 September run) cannot pick it.
        if (TestClock.localDate() < "2025-09-08")
            skip("the clock stands before 8 September 2025")
        const host = makePage("fixture")
        const page = host.page
        choose(host, "day")
        page.controller.pickDate(2025, 9, 7)
        settle(host)
        compare(texts(host, "dashboardPeriodLabel"), ["Sunday, Sep 7"])
        verify(!isNaN(page.view.pickerInitialDate.getTime()))
        click(item(host, "dashboardDateChip"))
        tryVerify(() => page.datePicker.opened, 5000)
        compare(findChild(page.datePicker.contentItem, "pickerMonth").text, "September 2025")
        page.datePicker.close()
        tryVerify(() => !page.datePicker.opened, 5000)

        page.controller.pickDate(2025, 8, 7)
        choose(host, "month")
        click(item(host, "dashboardForward"))
        settle(host)
        const anchor = page.pageState.anchorDate
        compare(anchor.getMonth(), 8)
        compare(anchor.getDate(), 7)
        // The day view's first hour still begins on its day.
        choose(host, "day")
        const buckets = page.pageState.dailyBuckets
        compare(buckets.length, 24)
        verify(buckets.every(b => !isNaN(b.date.getTime()) && b.date.getDate() === 7))
    }

    // One controller for the run: a later visit shows the figures of the last one at once.
    function test_pagesShareTheRegistryController() {
        const first = createTemporaryObject(registryHostComponent, testCase)
        verify(first.page.controller !== null)
        compare(first.page.controller, Registry.dashboardController)
        settle(first)
        const shown = first.page.pageState
        first.destroy()
        const second = createTemporaryObject(registryHostComponent, testCase)
        compare(second.page.controller, Registry.dashboardController)
        verify(!second.page.pageState.loading)
        compare(second.page.pageState.dailyBuckets.length, shown.dailyBuckets.length)
        compare(item(second, "dashboardCaption").text, "THIS WEEK")
    }

    // Checked before the event loop runs again, so the backend's answer cannot have come yet.
    function test_beforeTheFirstLoad() {
        const host = createTemporaryObject(hostComponent, testCase)
        host.controller = DashboardFixture.controller("fixture", host.page)
        verify(host.page.pageState.loading)
        verify(item(host, "dashboardLoading").visible)
        compare(item(host, "dashboardTitle").text, "Focus Report")
        compare(item(host, "dashboardCaption").text, "THIS WEEK")
        compare(item(host, "dashboardDeepWork").text, "0m")
        compare(item(host, "dashboardSummary").text, "🦊 No sessions yet")
        verify(item(host, "dashboardChartEmpty").visible)
        compare(item(host, "dashboardChartEmpty").text, "Complete a session to see your chart")
        verify(item(host, "dashboardNoSessions").visible)
        compare(item(host, "dashboardNoSessions").text, "🦊 No sessions yet")
        compare(item(host, "dashboardAnalysisText").text, "No sessions yet")
        verify(!item(host, "dashboardError").visible)
        settle(host)
    }

    function test_headersAndCaptions() {
        const host = makePage("fixture")
        const today = host.page.pageState.anchorDate

        // The current week: no way forward, no "Today".
        compare(texts(host, "dashboardPeriodLabel"),
                [shortDate(daysBefore(today, 6)) + " – " + shortDate(today)])
        compare(item(host, "dashboardCaption").text, "THIS WEEK")
        compare(item(host, "dashboardForward").enabled, false)
        compare(item(host, "dashboardToday").visible, false)
        compare(item(host, "dashboardPeriod:week").selected, true)
        compare(item(host, "dashboardPeriod:day").selected, false)

        // Six sessions completed of eight; today, yesterday and the day before make the streak.
        compare(item(host, "dashboardDeepWork").text, "6h 45m")
        compare(item(host, "dashboardSummary").text, "6 of 8 completed · 3-day streak")
        compare(texts(host, "dashboardCardValue"), ["3", "2h 15m", "1h 8m", "68"])
        compare(texts(host, "dashboardCardCaption"),
                ["day streak", "longest session", "avg session", "good"])
        compare(item(host, "dashboardAnalysisText").text, "6 of 8 sessions completed")

        // Seven weekday bars, today's the one highlighted, and the same days in the breakdown.
        const labels = texts(host, "dashboardBarLabel")
        compare(labels.length, 7)
        compare(texts(host, "dashboardBreakdownValue").length, 7)
        const bars = visibleItems(host, "dashboardBar")
        compare(bars.length, 7)
        verify(bars[6].modelData.current)
        compare(texts(host, "dashboardBreakdownValue")[6], "45m")
        compare(texts(host, "dashboardBreakdownValue")[3], "—")

        // Newest first, five at most; a missing intention reads "Deep Session".
        tryVerify(() => texts(host, "dashboardSessionTitle").length === 5, 3000)
        compare(texts(host, "dashboardSessionTitle").slice(0, 4),
                ["Inbox zero", "Write the release notes",
                 "Refactor the sync queue and its tests so that an offline replay never blocks",
                 "Deep Session"])
        compare(texts(host, "dashboardSessionLength").slice(0, 3), ["12m", "45m", "50m"])

        shoot(host, "dashboard-week")

        // One week back: the dates become the caption, and both ways back appear.
        click(item(host, "dashboardBack"))
        const back = daysBefore(today, 7)
        const range = shortDate(daysBefore(back, 6)) + " – " + shortDate(back)
        compare(texts(host, "dashboardPeriodLabel"), [range])
        settle(host)
        compare(item(host, "dashboardCaption").text, range.toUpperCase())
        verify(item(host, "dashboardForward").enabled)
        verify(item(host, "dashboardToday").visible)
        compare(item(host, "dashboardDeepWork").text, "30m")

        click(item(host, "dashboardToday"))
        settle(host)
        compare(item(host, "dashboardCaption").text, "THIS WEEK")
        compare(item(host, "dashboardForward").enabled, false)
    }

    function test_dayAndMonth() {
        const host = makePage("fixture")
        const today = host.page.pageState.anchorDate

        choose(host, "day")
        compare(item(host, "dashboardCaption").text, "TODAY")
        compare(texts(host, "dashboardPeriodLabel"), ["Today, " + shortDate(today)])
        compare(item(host, "dashboardDeepWork").text, "45m")
        compare(item(host, "dashboardSummary").text, "1 of 2 completed · 3-day streak")
        // Labels under 0, 6, 12 and 18 hours only; the current hour's bar is the bright one.
        compare(texts(host, "dashboardBarLabel").filter(t => t !== ""),
                ["12a", "6a", "12p", "6p"])
        const bars = visibleItems(host, "dashboardBar")
        compare(bars.length, 24)
        compare(bars.filter(b => b.modelData.current).length, 1)
        verify(bars[today.getHours()].modelData.current)
        verify(!findChild(host.page, "dashboardBreakdownLine"))
        shoot(host, "dashboard-day")

        click(item(host, "dashboardBack"))
        compare(texts(host, "dashboardPeriodLabel"),
                ["Yesterday, " + shortDate(daysBefore(today, 1))])
        settle(host)
        compare(item(host, "dashboardDeepWork").text, "2h 45m")

        choose(host, "month")
        click(item(host, "dashboardToday"))
        settle(host)
        compare(item(host, "dashboardCaption").text, "THIS MONTH")
        compare(item(host, "dashboardDeepWork").text, "8h 15m")
        compare(item(host, "dashboardSummary").text, "9 of 11 completed · 3-day streak")
        const monthLabels = texts(host, "dashboardBarLabel")
        compare(monthLabels.length, 30)
        for (let i = 0; i < monthLabels.length; ++i) {
            if (monthLabels[i] !== "")
                compare(Number(monthLabels[i]) % 5, 1)
        }
        shoot(host, "dashboard-month")
    }

    function test_recentApps() {
        const host = makePage("fixture")
        compare(item(host, "dashboardNoApps").visible, true)
        host.page.switchCounts = { "com.example.myApp": 3, "org.gnome.Terminal": 0 }
        host.page.recentApps = ["com.example.myApp", "org.gnome.Terminal", "firefox-esr",
                                "com.apple.ActivityMonitor", "code"]
        compare(item(host, "dashboardNoApps").visible, false)
        compare(texts(host, "dashboardAppName"),
                ["my App", "Terminal", "firefox-esr", "Activity Monitor"])
        compare(texts(host, "dashboardAppInitial"), ["M", "T", "F", "A"])
        compare(texts(host, "dashboardAppSwitches"), ["3 switches"])
        shoot(host, "dashboard-recent-apps")
    }

    function test_failedLoad() {
        const host = makePage("broken")
        verify(item(host, "dashboardError").visible)
        compare(item(host, "dashboardErrorText").text, "Could not load your sessions")
        compare(item(host, "dashboardDeepWork").text, "0m")
        // The zero figures still have the period's bars.
        compare(visibleItems(host, "dashboardBar").length, 7)
        choose(host, "day")
        compare(item(host, "dashboardCaption").text, "TODAY")
        compare(visibleItems(host, "dashboardBar").length, 24)
        verify(item(host, "dashboardError").visible)
        shoot(host, "dashboard-load-failed")
    }

    // The frame shows the page on "/dashboard", beside the sidebar, over the registry's figures.
    function test_inTheFrame() {
        const frame = createTemporaryObject(frameComponent, testCase)
        const page = findChild(frame, "dashboardPage")
        verify(page !== null)
        compare(page.controller, Registry.dashboardController)
        tryVerify(() => !page.pageState.loading, 20000)
        if (!TestScreens.enabled())
            return
        tryVerify(() => findChild(frame, "videoBackground").ready, 5000, "the wallpaper shows")
        mouseMove(frame, frame.width - 10, frame.height - 10)
        waitForRendering(frame)
        grabImage(frame).save(TestScreens.path("dashboard-in-frame"))
    }
}
