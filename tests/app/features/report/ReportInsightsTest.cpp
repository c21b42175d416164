// The insights and milestones under the today panel, from records with the values that matter.
#include "features/report/ReportInsights.h"

#include <QtTest>

using namespace pelto::report;
namespace report = pelto::report;

namespace {

// A Wednesday.
const QDate kToday(2026, 6, 10);

ReportMetrics record(int streak, int longest, int lifetime, int urges, int resisted) {
    ReportMetrics m;
    m.currentStreak = streak;
    m.longestSessionMin = longest;
    m.lifetimeHours = lifetime;
    m.urges = urges;
    m.resisted = resisted;
    return m;
}

QStringList shown(const QList<MilestoneData> &list) {
    QStringList out;
    for (const MilestoneData &m : list)
        out << QStringLiteral("%1 %2 / %3%4")
                   .arg(m.title)
                   .arg(m.current)
                   .arg(m.target)
                   .arg(m.reached() ? QStringLiteral(" reached") : QString());
    return out;
}

} // namespace

class ReportInsightsTest : public QObject {
    Q_OBJECT

private slots:
    void milestones_data() {
        QTest::addColumn<ReportMetrics>("metrics");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("reached");
        QTest::addRow("nothing yet")
            << record(0, 0, 0, 0, 0)
            << QStringList{"Brenwick's Cave 0 / 7",    "Quorvale 0 / 23",    "The Full Hour 0 / 60",
                           "100-Hour Scholar 0 / 100", "Urge Slayer 0 / 80", "Month of Iron 0 / 30"}
            << 0;
        QTest::addRow("a 45-minute session, a streak of 12, 3 of 4 drifts refocused")
            << record(12, 45, 7, 4, 3)
            << QStringList{"Brenwick's Cave 7 / 7 reached", "Quorvale 23 / 23 reached",
                           "The Full Hour 45 / 60",         "100-Hour Scholar 7 / 100",
                           "Urge Slayer 75 / 80",           "Month of Iron 12 / 30"}
            << 2;
        QTest::addRow("everything reached, values clamped to the targets")
            << record(45, 130, 250, 5, 5)
            << QStringList{"Brenwick's Cave 7 / 7 reached", "Quorvale 23 / 23 reached",
                           "The Full Hour 60 / 60 reached", "100-Hour Scholar 100 / 100 reached",
                           "Urge Slayer 80 / 80 reached",   "Month of Iron 30 / 30 reached"}
            << 6;
        QTest::addRow("4 of 5 refocused is exactly 80")
            << record(0, 0, 0, 5, 4)
            << QStringList{"Brenwick's Cave 0 / 7",       "Quorvale 0 / 23",
                           "The Full Hour 0 / 60",        "100-Hour Scholar 0 / 100",
                           "Urge Slayer 80 / 80 reached", "Month of Iron 0 / 30"}
            << 1;
    }

    void milestones() {
        QFETCH(ReportMetrics, metrics);
        QFETCH(QStringList, expected);
        QFETCH(int, reached);
        const QList<MilestoneData> list = report::milestones(metrics);
        QCOMPARE(shown(list), expected);
        QCOMPARE(reachedCount(list), reached);
    }

    void milestoneLooks() {
        const QList<MilestoneData> list = report::milestones(record(3, 10, 1, 0, 0));
        QStringList emoji;
        for (const MilestoneData &m : list)
            emoji << m.emoji;
        QCOMPARE(emoji, (QStringList{QStringLiteral("\u26E9\uFE0F"), QStringLiteral("🔬"),
                                     QStringLiteral("⌛"), QStringLiteral("📚"),
                                     QStringLiteral("🧠"), QStringLiteral("🔥")}));
        QCOMPARE(list[0].color, 0xFFCC4422u);
        QCOMPARE(list[5].color, 0xFFCC6600u);
        QCOMPARE(list[0].subtitle, QStringLiteral("7-day streak"));
        QCOMPARE(list[4].subtitle, QStringLiteral("80% refocus rate"));
        QCOMPARE(list[0].progress(), 3.0 / 7.0);
    }

    void streakCells() {
        ReportMetrics m;
        m.minutesByDay = {{kToday, 12},
                          {kToday.addDays(-1), 25},
                          {kToday.addDays(-6), 20},
                          {kToday.addDays(-7), 90}};
        const QList<StreakCell> cells = report::streakCells(m, 20, kToday);
        QStringList letters;
        QList<int> minutes;
        QList<bool> goalDays;
        for (const StreakCell &c : cells) {
            letters << c.letter;
            minutes << c.minutes;
            goalDays << c.goalDay;
        }
        QCOMPARE(letters, (QStringList{"T", "F", "S", "S", "M", "T", "W"}));
        QCOMPARE(minutes, (QList<int>{20, 0, 0, 0, 0, 25, 12}));
        QCOMPARE(goalDays, (QList<bool>{true, false, false, false, false, true, false}));
        QVERIFY(cells.last().today);
        QVERIFY(!cells.first().today);
        QCOMPARE(cells.first().date, kToday.addDays(-6));
    }

    void goalProgress_data() {
        QTest::addColumn<int>("goal");
        QTest::addColumn<int>("todayMin");
        QTest::addColumn<int>("toGo");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("hit");
        QTest::addRow("12 of 20") << 20 << 12 << 8 << 0.6 << false;
        QTest::addRow("20 of 20") << 20 << 20 << 0 << 1.0 << true;
        QTest::addRow("past the goal") << 20 << 75 << 0 << 1.0 << true;
        QTest::addRow("nothing today") << 30 << 0 << 30 << 0.0 << false;
        QTest::addRow("goal of 0") << 0 << 0 << 0 << 0.0 << true;
    }

    void goalProgress() {
        QFETCH(int, goal);
        QFETCH(int, todayMin);
        QFETCH(int, toGo);
        QFETCH(double, progress);
        QFETCH(bool, hit);
        ReportMetrics m;
        if (todayMin > 0)
            m.minutesByDay = {{kToday, todayMin}, {kToday.addDays(-1), 500}};
        const GoalProgress g = report::goalProgress(m, goal, kToday);
        QCOMPARE(g.todayMin, todayMin);
        QCOMPARE(g.toGo, toGo);
        QCOMPARE(g.progress, progress);
        QCOMPARE(g.goalHit(), hit);
    }

    void focusMuscle_data() {
        QTest::addColumn<QList<int>>("values"); // bestBlock, agentBest, prevBest, score, avgBlock
        QTest::addColumn<int>("best");
        QTest::addColumn<bool>("comparison");
        QTest::addColumn<int>("difference");
        QTest::addColumn<bool>("worse");
        QTest::addColumn<bool>("warm");
        QTest::addColumn<double>("flowCycle");
        QTest::addRow("agent block is longer, session block fell")
            << QList<int>{0, 35, 20, 59, 0} << 35 << true << -20 << true << true << 0.0;
        QTest::addRow("better than the day before")
            << QList<int>{25, 10, 20, 60, 45} << 25 << true << 5 << false << false << 0.5;
        QTest::addRow("same as the day before")
            << QList<int>{20, 0, 20, 80, 120} << 20 << false << 0 << true << false << 1.0;
        QTest::addRow("nothing the day before")
            << QList<int>{20, 0, 0, 80, 30} << 20 << false << 20 << false << false << 1.0 / 3.0;
    }

    void focusMuscle() {
        QFETCH(QList<int>, values);
        QFETCH(int, best);
        QFETCH(bool, comparison);
        QFETCH(int, difference);
        QFETCH(bool, worse);
        QFETCH(bool, warm);
        QFETCH(double, flowCycle);
        ReportMetrics m;
        m.bestBlock = values[0];
        m.agentBestBlockMin = values[1];
        m.prevBestBlock = values[2];
        m.focusScore = values[3];
        m.avgBlock = values[4];
        const FocusMuscle f = report::focusMuscle(m);
        QCOMPARE(f.best, best);
        QCOMPARE(f.showComparison, comparison);
        QCOMPARE(f.difference, difference);
        QCOMPARE(f.worse, worse);
        QCOMPARE(f.levelWarm, warm);
        QCOMPARE(f.flowCycle, flowCycle);
    }

    void refocusCard_data() {
        QTest::addColumn<int>("urges");
        QTest::addColumn<int>("resisted");
        QTest::addColumn<int>("earlyQuits");
        QTest::addColumn<RefocusRate>("expected");
        QTest::addRow("no drifts") << 0 << 0 << 2 << RefocusRate{false, 0, 0, 0, 0, 2};
        QTest::addRow("3 of 4") << 4 << 3 << 0 << RefocusRate{true, 75, 0.75, 3, 1, 0};
        QTest::addRow("1 of 8 rounds half up")
            << 8 << 1 << 1 << RefocusRate{true, 13, 0.125, 1, 7, 1};
    }

    void refocusCard() {
        QFETCH(int, urges);
        QFETCH(int, resisted);
        QFETCH(int, earlyQuits);
        QFETCH(RefocusRate, expected);
        ReportMetrics m;
        m.urges = urges;
        m.resisted = resisted;
        m.earlyQuits = earlyQuits;
        QCOMPARE(report::refocusCard(m), expected);
    }
};

QTEST_GUILESS_MAIN(ReportInsightsTest)
#include "ReportInsightsTest.moc"
