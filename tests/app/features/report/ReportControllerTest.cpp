// The report controller over real parts: sessions in a temporary pelto.db read through the live
// session list, an agent database built by the fixture in a private home, the bridge's own day
// analyses, and a fake clock for today and the 60-second refresh. Runs with TZ=Europe/Berlin.
#include "AgentDbFixture.h"
#include "BridgeTestSupport.h"
#include "DbFixture.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/goal/DailyGoalMinutes.h"
#include "core/goal/ReportSessions.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "features/report/ReportController.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace pelto;
using namespace std::chrono_literals;
using report::ReportController;
using report::ReportState;
using testing::AgentDbFixture;
using testing::IsolatedHome;

namespace {

// A Wednesday afternoon in summer time.
const QDate kToday(2026, 6, 10);
const QDateTime kNow(kToday, QTime(16, 30));

struct Session {
    QString id;
    QDateTime start;
    qint64 elapsed;
    qint64 planned;
    QString status;
    qint64 switches;
    std::optional<QString> intention;
};

// The fixture day: a deep morning session, a cancelled one with drifts, and yesterday's.
const QList<Session> kSessions{
    {"a", QDateTime(kToday, QTime(9, 0)), 45 * 60, 45 * 60, "completed", 0, "Write the intro"},
    {"b", QDateTime(kToday, QTime(11, 0)), 10 * 60, 25 * 60, "cancelled", 2, std::nullopt},
    {"c", QDateTime(kToday.addDays(-1), QTime(10, 0)), 30 * 60, 30 * 60, "completed", 1,
     std::nullopt},
};

} // namespace

class ReportControllerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<IsolatedHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<db::AppDatabase> m_database;
    std::unique_ptr<db::DeepSessionDao> m_dao;
    std::unique_ptr<platform::Preferences> m_prefs;
    std::unique_ptr<goal::DailyGoalMinutes> m_goal;
    std::unique_ptr<goal::ReportSessions> m_sessions;
    std::unique_ptr<data::AgentBridgeService> m_bridge;
    std::unique_ptr<AgentDbFixture> m_agent;

    void insert(const Session &s) {
        db::DeepSessionRecordsCompanion c =
            db::DeepSessionRecordsCompanion::insert(s.id, s.start, s.planned);
        c.status = s.status;
        c.elapsedSeconds = s.elapsed;
        c.switchCount = s.switches;
        if (s.intention)
            c.intention = s.intention;
        awaitOk(m_dao->insertSession(c));
    }

    // One agent row a minute in `bundle` from `from` for `minutes` minutes.
    void agentMinutes(const QDateTime &from, int minutes, const QString &bundle,
                      const QString &title) {
        m_agent->begin();
        for (int i = 0; i < minutes; ++i)
            m_agent->insert(from.addSecs(60 * i), QStringLiteral("appSwitch"), bundle, title);
        m_agent->commit();
    }

    void openDatabase(const QString &path) {
        m_database = std::make_unique<db::AppDatabase>(path);
        m_dao = std::make_unique<db::DeepSessionDao>(m_database.get(), m_clock.get());
        m_sessions = std::make_unique<goal::ReportSessions>(m_dao.get());
    }

    std::unique_ptr<ReportController> controller() {
        ReportController::Dependencies deps;
        deps.sessions = m_sessions.get();
        deps.goal = m_goal.get();
        deps.bridge = m_bridge.get();
        deps.clock = m_clock.get();
        return std::make_unique<ReportController>(deps);
    }

    // Waits for the worker threads that build the record of the selected day.
    static bool settled(const ReportController &c) {
        const ReportState s = c.state();
        return (s.hasData && !s.building) || s.hasError;
    }

private slots:
    void initTestCase() { QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin")); }

    void init() {
        m_home = std::make_unique<IsolatedHome>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<platform::FakeClock>(kNow);
        openDatabase(m_dir->filePath(QStringLiteral("pelto.db")));
        m_prefs = platform::Preferences::load(m_dir->filePath(QStringLiteral("prefs.json")));
        m_goal = std::make_unique<goal::DailyGoalMinutes>(m_prefs.get());
        data::AgentBridgeService::Dependencies deps;
        deps.clock = m_clock.get();
        deps.agentSearchDirs = {m_home->root()};
        m_bridge = std::make_unique<data::AgentBridgeService>(deps);
        m_agent = std::make_unique<AgentDbFixture>();
    }

    void cleanup() {
        m_agent.reset();
        m_bridge.reset();
        m_sessions.reset();
        m_goal.reset();
        m_prefs.reset();
        m_dao.reset();
        m_database.reset();
        m_clock.reset();
        m_dir.reset();
        m_home.reset();
    }

    void fixtureDay() {
        for (const Session &s : kSessions)
            insert(s);
        // The editor during the morning session (already counted as session time) and in the
        // afternoon (off-session), then a chat application.
        agentMinutes(QDateTime(kToday, QTime(9, 5)), 30, QStringLiteral("code"),
                     QStringLiteral("main.cpp"));
        agentMinutes(QDateTime(kToday, QTime(14, 0)), 40, QStringLiteral("code"),
                     QStringLiteral("report.cpp"));
        agentMinutes(QDateTime(kToday, QTime(14, 40)), 5, QStringLiteral("com.hnc.Discord"),
                     QStringLiteral("#general"));
        agentMinutes(QDateTime(kToday, QTime(14, 45)), 5, QStringLiteral("code"),
                     QStringLiteral("report.cpp"));

        const auto c = controller();
        QVERIFY(c->state().loading);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*c), 20000);
        const ReportState s = c->state();
        const report::ReportMetrics &m = s.metrics;
        QVERIFY(!s.isEmpty());
        QCOMPARE(m.sessionCount, 3);
        QCOMPARE(m.dayMin, 55);
        QCOMPARE(m.prevMin, 30);
        QCOMPARE(m.changePct, std::optional<int>(83));
        QCOMPARE(m.currentStreak, 2);
        QCOMPARE(m.dangerLabel, QStringLiteral("10 AM\u201312 PM"));
        QCOMPARE(m.daySessions.size(), 2);
        QCOMPARE(m.daySessions[0].intention, std::optional<QString>("Write the intro"));
        // The morning hour keeps its session minutes; the afternoon takes the agent's.
        QCOMPARE(m.hours[9].focusMin, 45);
        QCOMPARE(m.hours[11].fragmentedMin, 10);
        QVERIFY(m.hours[9].activeMin >= 30);
        const QList<data::HourlyFocusRow> rows =
            QCoro::waitFor(m_bridge->getHourlyFocusBreakdown(kNow));
        QVERIFY(rows[14].productive >= 40);
        QCOMPARE(m.hours[14].focusMin, rows[14].productive);
        QCOMPARE(m.hours[14].fragmentedMin, rows[14].distracted);
        QCOMPARE(m.hours[14].switches, rows[14].switches);
        // The hero counts the morning editor minutes once, as session time: off-session minutes
        // come from the hours without session minutes only (9 and 11 have some).
        int allRows = 0;
        int offSession = 0;
        for (int h = 0; h < 24; ++h) {
            allRows += rows[h].productive;
            if (h != 9 && h != 11)
                offSession += rows[h].productive;
        }
        QVERIFY(rows[9].productive >= 25);
        QCOMPARE(m.agentFocusMin, allRows);
        QCOMPARE(m.agentOffSessionMin, offSession);
        QCOMPARE(m.heroTotalMin(), 55 + offSession);
        QVERIFY(!m.distractions.isEmpty());
        QCOMPARE(m.distractions.front().app, QStringLiteral("Discord"));
        // Insights and milestones of the day.
        QCOMPARE(s.focusMuscle.best, std::max(45, m.agentBestBlockMin));
        QCOMPARE(s.refocus.hasDrifts, true);
        QCOMPARE(s.refocus.rate, 0);
        QCOMPARE(s.goalProgress.todayMin, 55);
        QVERIFY(s.goalProgress.goalHit());
        QCOMPARE(s.streakCells.last().minutes, 55);
        QCOMPARE(s.streakCells[5].minutes, 30);
        QCOMPARE(s.reachedMilestones, 1); // Quorvale: a 45-minute session
        QCOMPARE(s.milestones[1].current, 23);
        QCOMPARE(s.milestones[2].current, 45);
    }

    void emptyDayWithAgentData() {
        agentMinutes(QDateTime(kToday, QTime(14, 0)), 20, QStringLiteral("code"),
                     QStringLiteral("report.cpp"));
        const auto c = controller();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*c), 20000);
        QVERIFY(c->state().isEmpty());
        QVERIFY(!c->state().hasError);
        QCOMPARE(c->state().metrics.sessionCount, 0);
    }

    void missingAgentDatabaseLeavesTheSessionValues() {
        const QString path = m_agent->path();
        m_agent.reset();
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
        QVERIFY(!QFile::exists(path));
        for (const Session &s : kSessions)
            insert(s);
        const auto c = controller();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*c), 20000);
        const report::ReportMetrics &m = c->state().metrics;
        QCOMPARE(m.dayMin, 55);
        QCOMPARE(m.heroTotalMin(), 55);
        QCOMPARE(m.agentFocusMin, 0);
        QCOMPARE(m.agentBestBlockMin, 0);
        QVERIFY(m.distractions.isEmpty());
        QVERIFY(m.leaks.isEmpty());
        QCOMPARE(m.hours[9], (report::HourData{45, 0, 0, 0}));
        QCOMPARE(m.hours[14], report::HourData{});
    }

    void unreadableSessionsShowTheError() {
        // A file where the database's folder must be.
        const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_sessions.reset();
        m_dao.reset();
        openDatabase(blocker + QStringLiteral("/pelto.db"));
        const auto c = controller();
        QTRY_VERIFY_WITH_TIMEOUT(c->state().hasError, 20000);
        QCOMPARE(c->state().errorText, QStringLiteral("Could not load data"));
        QVERIFY(!c->state().loading);
        QVERIFY(!c->state().hasData);
    }

    void dayStepping() {
        for (const Session &s : kSessions)
            insert(s);
        const auto c = controller();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*c), 20000);
        QCOMPARE(c->state().periodLabel, QStringLiteral("Today"));
        QVERIFY(c->state().isCurrentPeriod);
        QCOMPARE(c->state().currentHour, 16);
        QCOMPARE(c->state().pickerLastDate, kToday.startOfDay());

        c->nextDay(); // inert on today
        QCOMPARE(c->state().selectedDate, kNow);

        c->previousDay();
        QCOMPARE(c->state().selectedDate, QDateTime(kToday.addDays(-1), QTime(16, 30)));
        QCOMPARE(c->state().periodLabel, QStringLiteral("9 Jun"));
        QCOMPARE(c->state().currentHour, -1);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*c), 20000);
        QCOMPARE(c->state().metrics.dayMin, 30);
        QVERIFY(!c->state().metrics.changePct);

        c->nextDay();
        QCOMPARE(c->state().selectedDate, kNow);
        QVERIFY(c->state().isCurrentPeriod);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*c), 20000);
        QCOMPARE(c->state().metrics.dayMin, 55);

        // A step that would pass the current time stops at it.
        c->previousDay();
        m_clock->setNowLocal(QDateTime(kToday, QTime(12, 0)));
        c->nextDay();
        QCOMPARE(c->state().selectedDate, QDateTime(kToday, QTime(12, 0)));
        QCOMPARE(c->state().periodLabel, QStringLiteral("Today"));

        c->pickDate(2026, 3, 28);
        QCOMPARE(c->state().selectedDate, QDateTime(QDate(2026, 3, 28), QTime(0, 0)));
        QCOMPARE(c->state().periodLabel, QStringLiteral("28 Mar"));
        QCOMPARE(c->state().pickerInitialDate, QDate(2026, 3, 28).startOfDay());
        // Midnight stays the time of day, across the night the clock goes forward.
        c->nextDay();
        c->nextDay();
        QCOMPARE(c->state().selectedDate, QDateTime(QDate(2026, 3, 30), QTime(0, 0)));
        c->previousDay();
        QCOMPARE(c->state().selectedDate, QDateTime(QDate(2026, 3, 29), QTime(0, 0)));

        // A date after today is taken as today.
        const QDate later = kToday.addDays(3);
        c->pickDate(later.year(), later.month(), later.day());
        QCOMPARE(c->state().selectedDate, QDateTime(kToday, QTime(0, 0)));
        QCOMPARE(c->state().periodLabel, QStringLiteral("Today"));

        QTRY_VERIFY_WITH_TIMEOUT(settled(*c), 20000);
    }

    // 2:30 does not exist on 29 March 2026 in Berlin: a step onto that date lands where the clocks
    // land after the gap, 3:00, instead of on an invalid date, and the day's record is built.
    void steppingIntoTheSpringGap_data() {
        QTest::addColumn<QDateTime>("opened");
        QTest::addColumn<bool>("forward");
        QTest::addRow("back") << QDateTime(QDate(2026, 3, 30), QTime(2, 30)) << false;
        QTest::addRow("forward") << QDateTime(QDate(2026, 3, 28), QTime(2, 30)) << true;
    }

    void steppingIntoTheSpringGap() {
        QFETCH(QDateTime, opened);
        QFETCH(bool, forward);
        insert({"gap", QDateTime(QDate(2026, 3, 29), QTime(9, 0)), 40 * 60, 40 * 60, "completed", 0,
                std::nullopt});
        m_clock->setNowLocal(opened);
        const auto c = controller();
        m_clock->setNowLocal(QDateTime(QDate(2026, 4, 2), QTime(12, 0)));
        if (forward)
            c->nextDay();
        else
            c->previousDay();
        QCOMPARE(c->state().selectedDate, QDateTime(QDate(2026, 3, 29), QTime(3, 0)));
        QCOMPARE(c->state().periodLabel, QStringLiteral("29 Mar"));
        QCOMPARE(c->state().pickerInitialDate, QDateTime(QDate(2026, 3, 29), QTime(0, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(settled(*c), 20000);
        QVERIFY(!c->state().hasError);
        QCOMPARE(c->state().metrics.dayMin, 40);
    }

    void recordIsCachedUntilTheListOrTheMinuteChanges() {
        for (const Session &s : kSessions)
            insert(s);
        // The live list has seen every insert; deliveries of the same rows may still follow.
        QTRY_COMPARE(m_sessions->sessions().size(), std::size(kSessions));
        const auto c = controller();
        QTRY_VERIFY_WITH_TIMEOUT(settled(*c), 20000);
        QCOMPARE(c->builds(), 1);
        QCOMPARE(c->state().metrics.hours[15].focusMin, 0);

        // A new goal keeps the record; the streak card reads it at once.
        m_prefs->setInt(QStringLiteral("daily_goal_minutes"), 60);
        m_goal->invalidate();
        QCOMPARE(c->state().goalMinutes, 60);
        QCOMPARE(c->state().goalProgress.toGo, 5);
        QCOMPARE(c->state().metrics.currentStreak, 2); // computed with the goal of then
        QCOMPARE(c->builds(), 1);

        // A write that leaves the rows as they were is delivered again and keeps the record.
        QSignalSpy delivered(m_sessions.get(), &goal::ReportSessions::changed);
        db::DeepSessionRecordsCompanion same;
        same.status = kSessions[0].status;
        QCOMPARE(QCoro::waitFor(m_dao->updateSession(kSessions[0].id, same)), 1);
        QTRY_VERIFY(delivered.count() > 0);
        QVERIFY(settled(*c));
        QCOMPARE(c->builds(), 1);

        // New agent rows show at the next minute's refresh, not before.
        agentMinutes(QDateTime(kToday, QTime(15, 0)), 20, QStringLiteral("code"),
                     QStringLiteral("report.cpp"));
        m_clock->advance(59s);
        QCOMPARE(c->builds(), 1);
        m_clock->advance(1s);
        QTRY_VERIFY_WITH_TIMEOUT(c->builds() == 2 && settled(*c), 20000);
        QVERIFY(c->state().metrics.hours[15].focusMin >= 19);
        QCOMPARE(c->state().metrics.currentStreak, 0); // neither 55 nor 30 minutes reach 60

        // A new session row is a new list.
        insert({"d", QDateTime(kToday, QTime(13, 0)), 20 * 60, 20 * 60, "completed", 0, {}});
        QTRY_VERIFY_WITH_TIMEOUT(c->builds() == 3 && settled(*c), 20000);
        QCOMPARE(c->state().metrics.dayMin, 75);

        // Stepping away and back builds each day once more.
        c->previousDay();
        QTRY_VERIFY_WITH_TIMEOUT(c->builds() == 4 && settled(*c), 20000);
        c->nextDay();
        QTRY_VERIFY_WITH_TIMEOUT(c->builds() == 5 && settled(*c), 20000);
    }
};

QTEST_GUILESS_MAIN(ReportControllerTest)
#include "ReportControllerTest.moc"
