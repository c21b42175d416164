#include "DbFixture.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/goal/AdaptiveGoalUpdater.h"
#include "core/goal/DailyGoalMinutes.h"
#include "core/goal/DailyStreak.h"
#include "core/goal/GoalMath.h"
#include "core/goal/ReportSessions.h"
#include "core/goal/TodayDeepWorkSeconds.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace pelto;
using namespace std::chrono_literals;
using db::DeepSessionRecord;
using goal::GoalMath;
using platform::FakeClock;

namespace {

// One session: started on `day` at `time` (local), with `elapsed` seconds and `status`.
struct S {
    QDate day;
    QTime time;
    qint64 elapsed;
    QString status = QStringLiteral("completed");
};

DeepSessionRecord record(const S &s, const QString &id = QStringLiteral("s")) {
    return DeepSessionRecord{id, QDateTime(s.day, s.time), 1500, s.elapsed, s.status, 0, 0,
                             {}, QStringLiteral("[]"),     0,    0,         false,    {}};
}

std::vector<DeepSessionRecord> records(const QList<S> &sessions) {
    std::vector<DeepSessionRecord> out;
    int n = 0;
    for (const S &s : sessions)
        out.push_back(record(s, QStringLiteral("s%1").arg(++n)));
    return out;
}

// Sessions of the given minutes on the days before `today` (index 0 = today), none where 0.
QList<S> days(QDate today, const QList<int> &minutesByAge) {
    QList<S> out;
    for (int age = 0; age < minutesByAge.size(); ++age) {
        if (minutesByAge[age] > 0)
            out << S{today.addDays(-age), QTime(10, 0), minutesByAge[age] * 60};
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(QList<S>)

// Runs with TZ=Europe/Berlin: 29 March 2026 has 23 hours, 25 October 2026 has 25.
class GoalTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_dbCount = 0;

    QString nextDbPath() { return m_dir.filePath(QStringLiteral("pelto%1.db").arg(++m_dbCount)); }

    static void settle(db::AppDatabase &database) {
        for (int i = 0; i < 2; ++i)
            awaitOk(database.select(&db::AppDatabase::sessions(), db::Filter{}, {}, std::nullopt));
    }

    static db::DeepSessionRecordsCompanion insertOf(const S &s, const QString &id) {
        db::DeepSessionRecordsCompanion c =
            db::DeepSessionRecordsCompanion::insert(id, QDateTime(s.day, s.time), 1500);
        c.status = s.status;
        c.elapsedSeconds = s.elapsed;
        return c;
    }

private slots:
    void initTestCase() { QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin")); }

    void streak_data() {
        QTest::addColumn<QList<S>>("sessions");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("goal");
        QTest::addColumn<int>("expected");
        const QDate d(2026, 5, 20);
        QTest::addRow("today and yesterday") << days(d, {25, 30}) << d << 20 << 2;
        QTest::addRow("yesterday only") << days(d, {0, 30}) << d << 20 << 1;
        QTest::addRow("two days ago only") << days(d, {0, 0, 30}) << d << 20 << 0;
        QTest::addRow("gap stops the count") << days(d, {25, 30, 0, 40, 40}) << d << 20 << 2;
        QTest::addRow("today below goal, yesterday on") << days(d, {10, 30, 30}) << d << 20 << 2;
        QTest::addRow("no sessions") << QList<S>{} << d << 20 << 0;
        QTest::addRow("59 seconds count nothing")
            << QList<S>{{d, QTime(9, 0), 59}, {d, QTime(10, 0), 18 * 60}} << d << 19 << 0;
        QTest::addRow("cancelled 20:59 gives 20 minutes")
            << QList<S>{{d, QTime(9, 0), 20 * 60 + 59, QStringLiteral("cancelled")}} << d << 20
            << 1;
        QTest::addRow("two 10:30 sessions round down each")
            << QList<S>{{d, QTime(9, 0), 630}, {d, QTime(11, 0), 630}} << d << 20 << 1;
        QTest::addRow("two 10:30 sessions miss 21")
            << QList<S>{{d, QTime(9, 0), 630}, {d, QTime(11, 0), 630}} << d << 21 << 0;
        QTest::addRow("active session does not count")
            << QList<S>{{d, QTime(9, 0), 3600, QStringLiteral("active")}} << d << 20 << 0;
        QTest::addRow("day is the local start date")
            << QList<S>{{d, QTime(0, 5), 1800}, {d.addDays(-1), QTime(23, 55), 1800}} << d << 20
            << 2;
        const QDate spring(2026, 3, 30);
        QTest::addRow("spring daylight-saving night")
            << QList<S>{{spring, QTime(0, 30), 1800},
                        {spring.addDays(-1), QTime(0, 30), 1800},
                        {spring.addDays(-2), QTime(23, 30), 1800}}
            << spring << 20 << 3;
        const QDate autumn(2026, 10, 26);
        QTest::addRow("autumn daylight-saving night")
            << QList<S>{{autumn, QTime(23, 59), 1800},
                        {autumn.addDays(-1), QTime(0, 0), 1800},
                        {autumn.addDays(-2), QTime(23, 59), 1800}}
            << autumn << 20 << 3;
    }
    void streak() {
        QFETCH(QList<S>, sessions);
        QFETCH(QDate, today);
        QFETCH(int, goal);
        QFETCH(int, expected);
        QCOMPARE(GoalMath::streak(records(sessions), today, goal), expected);
    }

    void adaptedGoal_data() {
        QTest::addColumn<QList<S>>("sessions");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("goal");
        QTest::addColumn<int>("expected"); // -1: too little data
        const QDate d(2026, 5, 20);
        QTest::addRow("rate 0.75, candidate below goal")
            << days(d, {40, 35, 32, 10}) << d << 30 << 35;
        QTest::addRow("candidate above goal") << days(d, {70, 80, 90}) << d << 60 << 64;
        QTest::addRow("candidate capped at goal + 15") << days(d, {200, 200, 200}) << d << 60 << 75;
        QTest::addRow("low rate, clamped to 15") << days(d, {5, 5, 30}) << d << 20 << 15;
        QTest::addRow("low rate") << days(d, {5, 5, 5, 60}) << d << 60 << 50;
        QTest::addRow("middle rate keeps the goal")
            << days(d, {40, 10, 10, 40, 10}) << d << 30 << 30;
        QTest::addRow("middle rate lifts a goal below 15")
            << days(d, {40, 1, 1, 40, 1}) << d << 10 << 15;
        QTest::addRow("high goal clamped to 240") << days(d, {400, 400, 400}) << d << 230 << 240;
        QTest::addRow("two days are too few") << days(d, {40, 40}) << d << 30 << -1;
        QTest::addRow("eight days back is outside the window")
            << days(d, {40, 40, 0, 0, 0, 0, 0, 0, 40}) << d << 30 << -1;
        QTest::addRow("seven days back is inside the window")
            << days(d, {40, 40, 0, 0, 0, 0, 0, 40}) << d << 30 << 32;
        // 165 minutes over 8 days: 165 / 8 * 0.8 = 16.5, which rounds to 17.
        QTest::addRow("half rounds away from zero")
            << days(d, {20, 20, 20, 20, 20, 20, 20, 25}) << d << 16 << 17;
        // The window from 23 to 30 March holds the 23-hour day; its first date still counts.
        const QDate spring(2026, 3, 30);
        QTest::addRow("window across the spring change")
            << QList<S>{{spring.addDays(-7), QTime(0, 30), 2400},
                        {spring.addDays(-1), QTime(23, 30), 2400},
                        {spring, QTime(0, 30), 2400}}
            << spring << 30 << 32;
    }
    void adaptedGoal() {
        QFETCH(QList<S>, sessions);
        QFETCH(QDate, today);
        QFETCH(int, goal);
        QFETCH(int, expected);
        const std::optional<int> next = GoalMath::adaptedGoal(records(sessions), today, goal);
        QCOMPARE(next.value_or(-1), expected);
    }

    void adjustmentDue_data() {
        QTest::addColumn<QString>("stored"); // null: absent
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("due");
        const QDateTime now(QDate(2026, 5, 20), QTime(12, 0));
        QTest::addRow("absent") << QString() << now << true;
        QTest::addRow("unparsable") << QStringLiteral("last tuesday") << now << true;
        QTest::addRow("six days 23 hours ago")
            << QStringLiteral("2026-05-13T13:00:00.000") << now << false;
        QTest::addRow("exactly seven days ago")
            << QStringLiteral("2026-05-13T12:00:00.000") << now << true;
        QTest::addRow("without milliseconds")
            << QStringLiteral("2026-05-01T12:00:00") << now << true;
        QTest::addRow("earlier today") << QStringLiteral("2026-05-20T08:00:00.000") << now << false;
        QTest::addRow("later today") << QStringLiteral("2026-05-20T18:00:00.000") << now << false;
        QTest::addRow("a later date counts as absent")
            << QStringLiteral("2026-06-02T08:00:00.000") << now << true;
        // Seven calendar days across the spring change are only 167 hours.
        const QDateTime afterSpring(QDate(2026, 4, 1), QTime(12, 0));
        QTest::addRow("seven dates across spring, 167 hours")
            << QStringLiteral("2026-03-25T12:00:00.000") << afterSpring << false;
        QTest::addRow("168 hours across spring")
            << QStringLiteral("2026-03-25T12:00:00.000") << afterSpring.addSecs(3600) << true;
    }
    void adjustmentDue() {
        QFETCH(QString, stored);
        QFETCH(QDateTime, now);
        QFETCH(bool, due);
        const std::optional<QString> last =
            stored.isNull() ? std::nullopt : std::optional<QString>(stored);
        QCOMPARE(GoalMath::adjustmentDue(last, now), due);
    }

    // A hand-edited row of a negative length takes nothing off the day's total or its streak.
    void negativeLengthsCountAsNone() {
        const QDate today(2026, 5, 20);
        const std::vector<DeepSessionRecord> rows =
            records({{today, QTime(9, 0), 1800}, {today, QTime(11, 0), -600}});
        QCOMPARE(GoalMath::elapsedSecondsSum(rows), qint64(1800));
        QCOMPARE(GoalMath::minutesPerDay(rows).value(today), qint64(30));
        QCOMPARE(GoalMath::streak(rows, today, 30), 1);
    }

    void reportSessionKeepsKeyOrderAndUtc() {
        DeepSessionRecord row = record({QDate(2026, 6, 1), QTime(9, 0), 1200}, "id-1");
        row.switchCount = 3;
        row.phoneUnlocks = 1;
        QCOMPARE(QString::fromStdString(GoalMath::reportSession(row).dump()),
                 QStringLiteral(R"({"id":"id-1","started_at":"2026-06-01T07:00:00.000Z",)"
                                R"("duration_seconds":1500,"elapsed_seconds":1200,)"
                                R"("status":"completed","switch_count":3,"phone_unlocks":1,)"
                                R"("intention":null})"));
        row.intention = QStringLiteral("Write ✍");
        QCOMPARE(
            QString::fromStdString(GoalMath::reportSession(row)["intention"].get<std::string>()),
            QStringLiteral("Write ✍"));
    }

    // The live values over a real database: the streak follows new rows and the goal, today's
    // seconds restart at midnight, and the weekly check writes both keys once per run.
    void providersFollowTheDatabaseAndTheGoal() {
        const QDate day(2026, 5, 20);
        FakeClock clock(QDateTime(day, QTime(23, 59)));
        db::AppDatabase database(nextDbPath());
        db::DeepSessionDao dao(&database, &clock);
        auto prefs = platform::Preferences::load(m_dir.filePath(QStringLiteral("prefs1.json")));
        awaitOk(dao.insertSession(insertOf({day.addDays(-1), QTime(9, 0), 1800}, "a")));
        awaitOk(dao.insertSession(insertOf({day, QTime(9, 0), 3000}, "b")));

        goal::DailyGoalMinutes goalMinutes(prefs.get());
        goal::DailyStreak streak(&dao, &goalMinutes, &clock);
        goal::TodayDeepWorkSeconds today(&dao);
        goal::ReportSessions report(&dao);
        QCOMPARE(streak.status(), state::AsyncStatus::Loading);
        settle(database);
        QCOMPARE(streak.status(), state::AsyncStatus::Data);
        QCOMPARE(streak.value(), 2);
        QCOMPARE(today.value(), 3000);
        QCOMPARE(report.sessions().size(), size_t(2));
        QCOMPARE(report.sessions()[0]["id"].get<std::string>(), "b");
        // What QML reads: the same rows as maps.
        QCOMPARE(report.value().size(), 2);
        QCOMPARE(report.value().at(0).toMap().value(QStringLiteral("id")), QVariant("b"));

        prefs->setInt(QStringLiteral("daily_goal_minutes"), 40);
        QCOMPARE(goalMinutes.value(), 40);
        QCOMPARE(streak.value(), 1);

        clock.advance(2min); // 00:01 on the next day
        settle(database);
        QCOMPARE(today.value(), 0);
        awaitOk(dao.insertSession(insertOf({day.addDays(1), QTime(0, 0), 60}, "c")));
        settle(database);
        QCOMPARE(today.value(), 60);
        QCOMPARE(report.sessions().size(), size_t(3));
    }

    void weeklyCheckWritesOncePerRun() {
        const QDate day(2026, 5, 20);
        FakeClock clock(QDateTime(day, QTime(8, 30, 15, 250)));
        db::AppDatabase database(nextDbPath());
        db::DeepSessionDao dao(&database, &clock);
        auto prefs = platform::Preferences::load(m_dir.filePath(QStringLiteral("prefs2.json")));
        int n = 0;
        for (const S &s : days(day, {70, 80, 90}))
            awaitOk(dao.insertSession(insertOf(s, QStringLiteral("d%1").arg(++n))));
        prefs->setInt(QStringLiteral("daily_goal_minutes"), 60);

        goal::DailyGoalMinutes goalMinutes(prefs.get());
        QSignalSpy goalChanged(&goalMinutes, &goal::DailyGoalMinutes::changed);
        goal::AdaptiveGoalUpdater updater(prefs.get(), &dao, &goalMinutes, &clock);
        awaitOk(updater.run());
        QCOMPARE(updater.status(), state::AsyncStatus::Data);
        QCOMPARE(goalMinutes.value(), 64);
        QVERIFY(goalChanged.count() >= 1);
        QCOMPARE(prefs->getString(QStringLiteral("goal_last_adjusted")),
                 QStringLiteral("2026-05-20T08:30:15.250"));

        prefs->setInt(QStringLiteral("daily_goal_minutes"), 60);
        awaitOk(updater.run());
        QCOMPARE(goalMinutes.value(), 60);

        // A new run within the week changes nothing; one with too little data renews the date.
        goal::AdaptiveGoalUpdater sameWeek(prefs.get(), &dao, &goalMinutes, &clock);
        awaitOk(sameWeek.run());
        QCOMPARE(goalMinutes.value(), 60);
        clock.setNowLocal(QDateTime(day.addDays(30), QTime(9, 0)));
        goal::AdaptiveGoalUpdater later(prefs.get(), &dao, &goalMinutes, &clock);
        awaitOk(later.run());
        QCOMPARE(goalMinutes.value(), 60);
        QCOMPARE(prefs->getString(QStringLiteral("goal_last_adjusted")),
                 QStringLiteral("2026-06-19T09:00:00.000"));
    }

    void weeklyCheckFailureIsItsErrorState() {
        FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        // A folder where the database file must be: every query fails.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("blocked.db")));
        db::AppDatabase database(m_dir.filePath(QStringLiteral("blocked.db")));
        db::DeepSessionDao dao(&database, &clock);
        auto prefs = platform::Preferences::load(m_dir.filePath(QStringLiteral("prefs3.json")));
        goal::DailyGoalMinutes goalMinutes(prefs.get());
        goal::AdaptiveGoalUpdater updater(prefs.get(), &dao, &goalMinutes, &clock);
        awaitOk(updater.run());
        QCOMPARE(updater.status(), state::AsyncStatus::Error);
        QVERIFY(!updater.error().isEmpty());
        QVERIFY(!prefs->containsKey(QStringLiteral("goal_last_adjusted")));
    }
};

QTEST_GUILESS_MAIN(GoalTest)
#include "GoalTest.moc"
