// The daily report's record: the keep rule, the day's figures, blocks,
// score and level, the danger window, the hour slots, the goal streak across daylight-saving
// changes and the merge of the agent's analyses. Runs with TZ=Europe/Berlin.
#include "ReportTestSupport.h"

#include "features/report/ReportMetrics.h"

#include <QTimeZone>
#include <QtTest>

using namespace pelto;
using namespace pelto::report;
using testing::sessionMaps;

namespace {

// A Wednesday in summer time.
const QDate kDay(2026, 6, 10);
const QDateTime kSelected(kDay, QTime(15, 0));
const QDateTime kNow(kDay, QTime(18, 0));

ReportMetrics build(const QStringList &specs, int goal = 20, QDate base = kDay,
                    QDateTime selected = kSelected, QDateTime now = kNow) {
    return build4(sessionMaps(specs, base), selected, goal, now);
}

using Hours = QList<QList<int>>; // rows of [hour, focus, fragmented, switches, active]

} // namespace

class ReportMetricsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin")); }

    void keepRule_data() {
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<int>("sessionCount");
        QTest::addColumn<int>("dayMin");
        QTest::addRow("completed 30 s is kept, 0 minutes")
            << QStringList{"0 10:00 30 completed 0"} << 1 << 0;
        QTest::addRow("cancelled 59 s is dropped")
            << QStringList{"0 10:00 59 cancelled 0"} << 0 << 0;
        QTest::addRow("cancelled 60 s is kept") << QStringList{"0 10:00 60 cancelled 0"} << 1 << 1;
        QTest::addRow("10 minutes without a status are dropped")
            << QStringList{"0 10:00 600 - 0"} << 0 << 0;
        QTest::addRow("active with 2 minutes is kept")
            << QStringList{"0 10:00 120 active 0"} << 1 << 2;
        QTest::addRow("minutes truncate per session")
            << QStringList{"0 10:00 659 completed 0", "0 11:00 659 completed 0"} << 2 << 20;
    }

    void keepRule() {
        QFETCH(QStringList, sessions);
        QFETCH(int, sessionCount);
        QFETCH(int, dayMin);
        const ReportMetrics m = build(sessions);
        QCOMPARE(m.sessionCount, sessionCount);
        QCOMPARE(m.dayMin, dayMin);
    }

    void unreadableStartIsSkipped() {
        nlohmann::ordered_json maps = sessionMaps({"0 10:00 600 completed 0"}, kDay);
        nlohmann::ordered_json bad = maps[0];
        bad["started_at"] = "not a date";
        nlohmann::ordered_json absent = maps[0];
        absent.erase("started_at");
        nlohmann::ordered_json number = maps[0];
        number["started_at"] = 12;
        maps.push_back(bad);
        maps.push_back(absent);
        maps.push_back(number);
        QCOMPARE(build4(maps, kSelected, 20, kNow).sessionCount, 1);
    }

    void noKeptSessionGivesTheEmptyRecord() {
        const ReportMetrics m = build({"0 10:00 59 cancelled 0", "0 11:00 600 - 0"});
        QCOMPARE(m, ReportMetrics::empty());
        QCOMPARE(m.sessionCount, 0);
        QCOMPARE(m.level, QStringLiteral("Scattered"));
        QCOMPARE(m.hours.size(), 24);
        QVERIFY(!m.changePct);
    }

    void cg4_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("prev");
        QTest::addColumn<int>("expected");
        QTest::addRow("90 vs 60") << 90 << 60 << 50;
        QTest::addRow("0 vs 60") << 0 << 60 << -100;
        QTest::addRow("2000 vs 1 clamps") << 2000 << 1 << 999;
        QTest::addRow("half rounds away from zero, up") << 3 << 8 << -63;   // -62.5
        QTest::addRow("half rounds away from zero, down") << 13 << 8 << 63; // 62.5
        QTest::addRow("against 0") << 5 << 0 << 100;
        QTest::addRow("0 against 0 is no change") << 0 << 0 << 0;
    }

    void cg4() {
        QFETCH(int, day);
        QFETCH(int, prev);
        QFETCH(int, expected);
        QCOMPARE(report::cg4(day, prev), expected);
    }

    void changePct_data() {
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("changePct");
        QTest::addRow("previous day without a kept session")
            << QStringList{"0 10:00 600 completed 0", "-2 10:00 600 completed 0"} << false << 0;
        QTest::addRow("previous day of 0 minutes")
            << QStringList{"0 10:00 600 completed 0", "-1 10:00 30 completed 0"} << true << 100;
        QTest::addRow("both days 0 minutes")
            << QStringList{"0 10:00 30 completed 0", "-1 10:00 30 completed 0"} << true << 0;
        QTest::addRow("90 vs 60") << QStringList{"0 10:00 5400 completed 0",
                                                 "-1 23:30 3600 cancelled 0"}
                                  << true << 50;
    }

    void changePct() {
        QFETCH(QStringList, sessions);
        QFETCH(bool, present);
        QFETCH(int, changePct);
        const ReportMetrics m = build(sessions);
        QCOMPARE(m.changePct.has_value(), present);
        if (present)
            QCOMPARE(*m.changePct, changePct);
    }

    void prev4KeepsTheTimeOfDayAcrossAClockChange() {
        // 30 March 2026 follows the 23-hour day; 24 hours back would land at 11:00.
        const QDateTime monday(QDate(2026, 3, 30), QTime(10, 0));
        QCOMPARE(prev4(monday), QDateTime(QDate(2026, 3, 29), QTime(10, 0)));
        QCOMPARE(prev4(QDateTime(QDate(2026, 3, 1), QTime(0, 0))),
                 QDateTime(QDate(2026, 2, 28), QTime(0, 0)));
    }

    // Whether an empty hour of a day may count as off-screen depends on when the agent first
    // recorded anything (its install); the day's hours are local ones.
    void trackedFromHour_data() {
        QTest::addColumn<QDateTime>("firstRecord"); // invalid: the agent has no record
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("hour");
        const QDateTime first = QDateTime(QDate(2026, 5, 19), QTime(11, 20)).toUTC();
        QTest::addRow("no record") << QDateTime() << QDate(2026, 5, 19) << 24;
        QTest::addRow("a day before") << first << QDate(2026, 5, 18) << 24;
        QTest::addRow("its first day") << first << QDate(2026, 5, 19) << 11;
        QTest::addRow("a day after") << first << QDate(2026, 5, 20) << 0;
        // 23:30 UTC is already the next day in Berlin.
        QTest::addRow("the local date counts")
            << QDateTime(QDate(2026, 5, 18), QTime(23, 30), Qt::UTC) << QDate(2026, 5, 19) << 1;
    }
    void trackedFromHour() {
        QFETCH(QDateTime, firstRecord);
        QFETCH(QDate, day);
        QFETCH(int, hour);
        const std::optional<QDateTime> first =
            firstRecord.isValid() ? std::optional(firstRecord) : std::nullopt;
        QCOMPARE(report::trackedFromHour(first, day), hour);
    }

    void dayFigures_data() {
        QTest::addColumn<QStringList>("sessions");
        // finished, avgSessionMin, efficiencyPct, completionPct, resisted, urges, earlyQuits,
        // totalSwitches, avgSwitches
        QTest::addColumn<QList<int>>("expected");
        QTest::addRow("mixed day")
            << QStringList{"0 09:00 1500 completed 1 1500", "0 10:00 600 completed 0 1200",
                           "0 11:00 240 cancelled 2 1500", "0 12:00 900 active 4 1500",
                           "-1 10:00 3000 completed 5 3000"}
            // avg (25 + 10) / 2 = 17; efficiency (100 + 50) / 2 = 75; completion 2 of 3 = 67
            << QList<int>{3, 17, 75, 67, 1, 2, 1, 7, 2};
        QTest::addRow("overrun counts as the plan, no plan is left out")
            << QStringList{"0 09:00 3000 completed 0 1500", "0 10:00 600 completed 0 0",
                           "0 11:00 900 completed 0 1000"} // efficiency mean of 100 and 90 = 95
            << QList<int>{3, 25, 95, 100, 0, 0, 0, 0, 0};
        QTest::addRow("efficiency is the mean of the ratios")
            << QStringList{"0 09:00 1000 completed 0 1600", "0 10:00 1000 completed 0 1000"}
            // (62.5 + 100) / 2 = 81.25; avg of 16 and 16
            << QList<int>{2, 16, 81, 100, 0, 0, 0, 0, 0};
        QTest::addRow("cancelled at 300 s is no early quit")
            << QStringList{"0 09:00 300 cancelled 0", "0 10:00 299 cancelled 1"}
            << QList<int>{2, 0, 0, 0, 0, 1, 1, 1, 0};
    }

    void dayFigures() {
        QFETCH(QStringList, sessions);
        QFETCH(QList<int>, expected);
        const ReportMetrics m = build(sessions);
        const QList<int> actual{m.finishedCount, m.avgSessionMin, m.efficiencyPct,
                                m.completionPct, m.resisted,      m.urges,
                                m.earlyQuits,    m.totalSwitches, m.avgSwitches};
        QCOMPARE(actual, expected);
    }

    void blocks_data() {
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<int>("bestBlock");
        QTest::addColumn<int>("avgBlock");
        QTest::addColumn<int>("prevBestBlock");
        QTest::addRow("3,000 s with 4 switches is 10")
            << QStringList{"0 09:00 3000 completed 4"} << 10 << 10 << 0;
        QTest::addRow("cancelled and 0-second sessions do not count")
            << QStringList{"0 09:00 3000 completed 0",  "0 10:00 1200 completed 1",
                           "0 11:00 0 completed 0",     "0 12:00 6000 cancelled 0",
                           "-1 09:00 2400 completed 1", "-1 10:00 600 completed 0"}
            << 50 << 30 << 20;
    }

    void blocks() {
        QFETCH(QStringList, sessions);
        QFETCH(int, bestBlock);
        QFETCH(int, avgBlock);
        QFETCH(int, prevBestBlock);
        const ReportMetrics m = build(sessions);
        QCOMPARE(m.bestBlock, bestBlock);
        QCOMPARE(m.avgBlock, avgBlock);
        QCOMPARE(m.prevBestBlock, prevBestBlock);
    }

    void scoreAndLevel_data() {
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("level");
        QTest::addRow("45 minutes as planned, no switches")
            << QStringList{"0 09:00 2700 completed 0 2700"} << 100 << "Flow";
        QTest::addRow("cancelled after 10 of 25 minutes")
            << QStringList{"0 09:00 600 cancelled 0 1500"} << 30 << "Scattered";
        // completion 2 of 3 = 67, refocus 1 of 2 = 50, block avg 10 -> 22.2, efficiency 100:
        // 20.1 + 15 + 5.56 + 15 = 55.7
        QTest::addRow("building") << QStringList{"0 09:00 1200 completed 1 1200",
                                                 "0 10:00 600 completed 0 600",
                                                 "0 11:00 600 cancelled 1 600"}
                                  << 56 << "Building";
        // completion 50, refocus 100, block 20/45 -> 44.4, efficiency 80: 15+30+11.1+12 = 68
        QTest::addRow("one of two completed")
            << QStringList{"0 09:00 1200 completed 0 1500", "0 10:00 120 cancelled 0 1500"} << 68
            << "Strong";
        // completion 50, refocus 0 (0 of 1), block 0, efficiency 0 = 15
        QTest::addRow("drifted and quit")
            << QStringList{"0 09:00 30 completed 0 0", "0 10:00 120 cancelled 1 1500"} << 15
            << "Scattered";
        // completion 100, refocus 100, block 0 (avg 0), efficiency 80 -> 72
        QTest::addRow("short completed")
            << QStringList{"0 09:00 24 completed 0 30"} << 72 << "Strong";
        // completion 100, refocus 100, block 10/45*100 = 22.2, efficiency 40: 60+5.56+6 = 71.6
        QTest::addRow("building toward flow")
            << QStringList{"0 09:00 600 completed 0 1500"} << 72 << "Strong";
        // completion 0 (only cancelled), refocus 0, block 0, efficiency 0 -> 0
        QTest::addRow("quit with a drift")
            << QStringList{"0 09:00 600 cancelled 3 1500"} << 0 << "Scattered";
    }

    void scoreAndLevel() {
        QFETCH(QStringList, sessions);
        QFETCH(int, score);
        QFETCH(QString, level);
        const ReportMetrics m = build(sessions);
        QCOMPARE(m.focusScore, score);
        QCOMPARE(m.level, level);
    }

    void levelThresholds_data() {
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("level");
        // completion 33, refocus 100, block 30/45 = 66.7, efficiency 100: 9.9+30+16.7+15 = 71.6
        QTest::addRow("72 is Strong")
            << QStringList{"0 09:00 1800 completed 0 1800", "0 10:00 1800 cancelled 0 1800",
                           "0 11:00 60 cancelled 0 1800"}
            << 72 << "Strong";
        // completion 33, refocus 100, block 1/45 = 2.2, efficiency 3.3: 9.9+30+0.56+0.5 = 41
        QTest::addRow("41 is Building")
            << QStringList{"0 09:00 60 completed 0 1800", "0 10:00 1800 cancelled 0 1800",
                           "0 11:00 60 cancelled 0 1800"}
            << 41 << "Building";
        // completion 100, refocus 100, block 20/45 = 44.4, efficiency 50: 60+11.1+7.5 = 78.6
        QTest::addRow("79 is Strong")
            << QStringList{"0 09:00 1200 completed 0 2400"} << 79 << "Strong";
        // completion 100, refocus 100, block 25/45 = 55.6, efficiency 50: 60+13.9+7.5 = 81.4
        QTest::addRow("81 is Flow") << QStringList{"0 09:00 1500 completed 0 3000"} << 81 << "Flow";
    }

    void levelThresholds() { scoreAndLevel(); }

    void dangerWindow_data() {
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("count");
        QStringList sums;
        for (const char *hour : {"14", "14", "15", "15", "22", "22", "22"})
            sums << QStringLiteral("-5 %1:10 600 cancelled 0").arg(QLatin1String(hour));
        QTest::addRow("2 at 14, 2 at 15, 3 at 22") << sums << QStringLiteral("2 PM\u20134 PM") << 4;
        QTest::addRow("ties go to the earliest hour")
            << QStringList{"0 10:00 600 cancelled 0",  "0 10:30 600 cancelled 0",
                           "-1 11:00 600 cancelled 0", "0 15:00 600 cancelled 0",
                           "-2 15:00 600 cancelled 0", "-9 16:00 600 cancelled 0"}
            << QStringLiteral("10 AM\u201312 PM") << 3;
        QTest::addRow("completed with more than 2 switches counts, with 2 not")
            << QStringList{"0 08:00 600 completed 3", "0 20:00 600 completed 2"}
            << QStringLiteral("7 AM\u20139 AM") << 1;
        QTest::addRow("a lone hour 23 is found from 22")
            << QStringList{"0 23:00 600 cancelled 0"} << QStringLiteral("10 PM\u201312 AM") << 1;
        QTest::addRow("no counters: no window")
            << QStringList{"0 08:00 600 completed 2", "0 09:00 600 active 5"} << QString() << 0;
    }

    void dangerWindow() {
        QFETCH(QStringList, sessions);
        QFETCH(QString, label);
        QFETCH(int, count);
        const ReportMetrics m = build(sessions);
        QCOMPARE(m.dangerLabel, label);
        QCOMPARE(m.dangerCount, count);
    }

    void hw4_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("label");
        QTest::addRow("9") << 9 << QStringLiteral("9 AM\u201311 AM");
        QTest::addRow("11") << 11 << QStringLiteral("11 AM\u20131 PM");
        QTest::addRow("22") << 22 << QStringLiteral("10 PM\u201312 AM");
        QTest::addRow("23") << 23 << QStringLiteral("11 PM\u20131 AM");
        QTest::addRow("0") << 0 << QStringLiteral("12 AM\u20132 AM");
        QTest::addRow("12") << 12 << QStringLiteral("12 PM\u20132 PM");
    }

    void hw4() {
        QFETCH(int, hour);
        QFETCH(QString, label);
        QCOMPARE(report::hw4(hour), label);
    }

    void hours_data() {
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<Hours>("expected"); // the hours not listed are empty
        QTest::addRow("cut at midnight")
            << QStringList{"0 23:50 1800 completed 0"} << Hours{{23, 10, 0, 0, 0}};
        QTest::addRow("2 switches deep, 3 fragmented, switches by start hour")
            << QStringList{"0 09:30 3600 completed 2", "0 12:00 600 completed 3"}
            << Hours{{9, 30, 0, 2, 0}, {10, 30, 0, 0, 0}, {12, 0, 10, 3, 0}};
        QTest::addRow("deep wins where sessions overlap, in either order")
            << QStringList{"0 09:00 1800 cancelled 1", "0 09:10 600 completed 0",
                           "0 10:00 600 completed 0", "0 10:05 1200 active 0"}
            << Hours{{9, 10, 20, 1, 0}, {10, 10, 15, 0, 0}};
        QTest::addRow("a session across the hour; other days are not counted")
            << QStringList{"0 08:59 120 completed 0", "-1 08:00 3600 completed 0"}
            << Hours{{8, 1, 0, 0, 0}, {9, 1, 0, 0, 0}};
    }

    void hours() {
        QFETCH(QStringList, sessions);
        QFETCH(Hours, expected);
        const ReportMetrics m = build(sessions);
        QList<HourData> want(24);
        for (const QList<int> &row : expected)
            want[row[0]] = HourData{row[1], row[2], row[3], row[4]};
        QCOMPARE(m.hours, want);
    }

    void hoursFollowTheLocalClockOnAShortDay() {
        // On 29 March 2026 the clock jumps from 02:00 to 03:00: a session at 01:30 of 60 minutes
        // fills minutes by the wall clock of its start.
        const QDate shortDay(2026, 3, 29);
        const ReportMetrics m =
            build({"0 01:30 3600 completed 0"}, 20, shortDay, QDateTime(shortDay, QTime(12, 0)),
                  QDateTime(shortDay, QTime(12, 0)));
        QCOMPARE(m.hours[1].focusMin, 30);
        QCOMPARE(m.hours[2].focusMin, 30);
    }

    void streak_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("sessions"); // days relative to today
        QTest::addColumn<int>("streak");
        QTest::addRow("25 today, 30 yesterday, 10 the day before")
            << kDay
            << QStringList{"0 10:00 1500 completed 0", "-1 10:00 1800 completed 0",
                           "-2 10:00 600 completed 0"}
            << 2;
        QTest::addRow("newest goal date two days ago")
            << kDay << QStringList{"-2 10:00 1500 completed 0", "-3 10:00 1500 completed 0"} << 0;
        QTest::addRow("newest goal date yesterday")
            << kDay
            << QStringList{"0 10:00 300 completed 0", "-1 10:00 1500 completed 0",
                           "-2 10:00 1500 completed 0"}
            << 2;
        QTest::addRow("minutes of one date add up, whatever the status")
            << kDay << QStringList{"0 09:00 600 cancelled 0", "0 10:00 600 active 0"} << 1;
        QTest::addRow("gap stops the walk")
            << kDay << QStringList{"0 10:00 1500 completed 0", "-2 10:00 1500 completed 0"} << 1;
        QTest::addRow("across the 23-hour day")
            << QDate(2026, 3, 30)
            << QStringList{"0 00:30 1500 completed 0", "-1 00:30 1500 completed 0",
                           "-2 23:30 1500 completed 0"}
            << 3;
        QTest::addRow("across the 25-hour day")
            << QDate(2026, 10, 26)
            << QStringList{"0 23:00 1500 completed 0", "-1 02:30 1500 completed 0",
                           "-2 00:10 1500 completed 0", "-3 10:00 60 completed 0"}
            << 3;
    }

    void streak() {
        QFETCH(QDate, today);
        QFETCH(QStringList, sessions);
        QFETCH(int, streak);
        const QDateTime now(today, QTime(23, 30));
        QCOMPARE(build(sessions, 20, today, now, now).currentStreak, streak);
    }

    void lifetimeFigures() {
        const ReportMetrics m = build({"0 09:00 3000 completed 0", "-40 09:00 4000 cancelled 0",
                                       "-41 09:00 2400 completed 0", "-42 09:00 7199 active 0"});
        QCOMPARE(m.sessionCount, 4);
        QCOMPARE(m.lifetimeHours, (50 + 66 + 40 + 119) / 60);
        QCOMPARE(m.longestSessionMin, 50); // completed only
        QCOMPARE(m.minutesByDay.value(kDay.addDays(-40)), 66);
        QCOMPARE(m.minutesByDay.size(), 4);
    }

    void daySessionsAscending() {
        const ReportMetrics m = build({"0 14:00 600 completed 0 600 write the intro",
                                       "0 09:00 600 cancelled 0", "1 09:00 600 completed 0"});
        QCOMPARE(m.daySessions.size(), 2);
        QCOMPARE(m.daySessions[0].startedAt, QDateTime(kDay, QTime(9, 0)));
        QCOMPARE(m.daySessions[1].intention,
                 std::optional<QString>(QStringLiteral("write the intro")));
        QVERIFY(!m.daySessions[0].intention);
    }

    void mergeAgent_data() {
        QTest::addColumn<QStringList>("sessions");
        // [hour, productive, distracted, active, switches] rows of the agent
        QTest::addColumn<Hours>("agentRows");
        QTest::addColumn<Hours>("expected"); // [hour, focus, fragmented, switches, active]
        QTest::addColumn<int>("agentFocusMin");
        QTest::addColumn<int>("offSessionMin");
        QTest::addRow("an empty hour takes the row, a session hour only its active minutes")
            << QStringList{"0 09:00 600 completed 1"}
            << Hours{{10, 12, 5, 40, 7}, {9, 30, 10, 50, 3}}
            << Hours{{10, 12, 5, 7, 40}, {9, 10, 0, 1, 50}} << 42 << 12;
        QTest::addRow("no agent data leaves the session values")
            << QStringList{"0 09:00 600 completed 1"} << Hours{} << Hours{{9, 10, 0, 1, 0}} << 0
            << 0;
    }

    void mergeAgent() {
        QFETCH(QStringList, sessions);
        QFETCH(Hours, agentRows);
        QFETCH(Hours, expected);
        QFETCH(int, agentFocusMin);
        QFETCH(int, offSessionMin);
        const ReportMetrics base = build(sessions);
        AgentDayAnalyses agent;
        for (const QList<int> &row : agentRows)
            agent.hours[row[0]] = data::HourlyFocusRow{row[1], row[2], row[3], row[4]};
        agent.bestBlockMin = 35;
        agent.distractions = {{QStringLiteral("Discord"), QStringLiteral("com.hnc.Discord"), 4,
                               QStringLiteral("Messaging")}};
        agent.diagnosis.leaks = {{QStringLiteral("Urge Leak"), QStringLiteral("magnet"), 70,
                                  QStringLiteral("evidence"), QStringLiteral("tip")}};
        agent.diagnosis.dominantLeak = QStringLiteral("Urge Leak");

        const ReportMetrics merged = report::mergeAgent(base, agent);
        QList<HourData> want(24);
        for (const QList<int> &row : expected)
            want[row[0]] = HourData{row[1], row[2], row[3], row[4]};
        QCOMPARE(merged.hours, want);
        QCOMPARE(merged.agentFocusMin, agentFocusMin);
        QCOMPARE(merged.agentOffSessionMin, offSessionMin);
        QCOMPARE(merged.heroTotalMin(), base.dayMin + offSessionMin);
        QCOMPARE(merged.agentBestBlockMin, 35);
        QCOMPARE(merged.distractions, agent.distractions);
        QCOMPARE(merged.leaks, agent.diagnosis.leaks);
        QCOMPARE(merged.dominantLeak, QStringLiteral("Urge Leak"));
        // Everything else is the session record's.
        ReportMetrics back = merged;
        back.hours = base.hours;
        back = back.copyWithAgent(0, 0, {}, {}, {});
        back.agentOffSessionMin = 0;
        QCOMPARE(back, base);
    }
};

QTEST_GUILESS_MAIN(ReportMetricsTest)
#include "ReportMetricsTest.moc"
