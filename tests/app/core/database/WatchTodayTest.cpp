#include "LiveFixture.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/platform/FakeClock.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace pelto::db;
using namespace std::chrono_literals;
using pelto::platform::FakeClock;

// Runs with TZ=Europe/Berlin: the night of 28/29 March 2026 is followed by a 23-hour day.
class WatchTodayTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    static DeepSessionRecordsCompanion session(const QString &id, const QDateTime &start,
                                               const QString &status) {
        DeepSessionRecordsCompanion c = DeepSessionRecordsCompanion::insert(id, start, 1500);
        c.status = status;
        return c;
    }

private slots:
    void initTestCase() { QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin")); }

    void todayIsFinishedSessionsSinceLocalMidnightAcrossDays() {
        const QDate day(2026, 3, 28);
        FakeClock clock(QDateTime(day, QTime(23, 0)));
        AppDatabase db(m_dir.filePath(QStringLiteral("pelto.db")));
        DeepSessionDao dao(&db, &clock);
        for (const DeepSessionRecordsCompanion &c :
             {session("yesterday", QDateTime(day.addDays(-1), QTime(23, 59, 59)), "completed"),
              session("morning", QDateTime(day, QTime(0, 0)), "completed"),
              session("evening", QDateTime(day, QTime(22, 0)), "cancelled"),
              session("running", QDateTime(day, QTime(22, 30)), "active")})
            dao.insertSession(c);

        auto list = dao.watchToday();
        settle(db);
        QCOMPARE(ids(*list), (QStringList{"evening", "morning"}));
        const int before = list->deliveries();

        clock.advance(1h - 1ms);
        settle(db);
        QCOMPARE(list->deliveries(), before);
        clock.advance(1ms); // local midnight
        settle(db);
        QCOMPARE(list->deliveries(), before + 1);
        QVERIFY(ids(*list).isEmpty());

        awaitOk(dao.insertSession(
            session("after midnight", QDateTime(day.addDays(1), QTime(0, 30)), "completed")));
        settle(db);
        QCOMPARE(ids(*list), QStringList{"after midnight"});

        // 29 March has 23 hours here: the next midnight is 23 h after the last one.
        const int atDayStart = list->deliveries();
        clock.advance(23h - 1ms);
        settle(db);
        QCOMPARE(list->deliveries(), atDayStart);
        clock.advance(1ms);
        settle(db);
        QCOMPARE(list->deliveries(), atDayStart + 1);
        QCOMPARE(clock.nowLocal(), QDateTime(day.addDays(2), QTime(0, 0)));
        QVERIFY(ids(*list).isEmpty());
    }

    // A machine asleep over midnight: timers stood still, yet on waking "today" is the new date.
    void sleepOverMidnightRefreshesOnWaking() {
        const QDate day(2026, 3, 10);
        FakeClock clock(QDateTime(day, QTime(23, 0)));
        AppDatabase db(m_dir.filePath(QStringLiteral("sleep.db")));
        DeepSessionDao dao(&db, &clock);
        awaitOk(dao.insertSession(session("evening", QDateTime(day, QTime(21, 0)), "completed")));
        auto list = dao.watchToday();
        settle(db);
        QCOMPARE(ids(*list), QStringList{"evening"});

        clock.sleepAndWake(8h);
        settle(db);
        QVERIFY(ids(*list).isEmpty());
        QCOMPARE(clock.monotonic(), 0ms);
    }
};

QTEST_GUILESS_MAIN(WatchTodayTest)
#include "WatchTodayTest.moc"
