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

namespace {

QDateTime at(const char *iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

// Runs with TZ=America/Santiago, where the clocks skip midnight once a year (7 September 2025
// begins at 01:00) and go back from 24:00 to 23:00 once (5 April 2025 has 25 hours). Today's
// finished sessions follow the local date across both nights, refreshed once per date change.
class WatchTodaySantiagoTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;

    static DeepSessionRecordsCompanion finished(const QString &id, const QDateTime &start) {
        DeepSessionRecordsCompanion c = DeepSessionRecordsCompanion::insert(id, start, 1500);
        c.status = QStringLiteral("completed");
        c.elapsedSeconds = 1500;
        return c;
    }

private slots:
    void initTestCase() { QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("America/Santiago")); }

    // The list is made at `start` (a run building its home page then) and lives through two
    // changes of the local date, `firstAway` and then `secondAway` seconds of running time on.
    void refreshesOncePerDate_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<qint64>("firstAway");
        QTest::addColumn<qint64>("secondAway");
        QTest::addRow("the evening before the skipped midnight")
            << at("2025-09-06T23:00:00-04:00") << qint64(3600) << qint64(23 * 3600);
        // The midnight at which a running App used to arm its next refresh for the skipped one.
        QTest::addRow("the evening before that")
            << at("2025-09-05T23:00:00-04:00") << qint64(3600) << qint64(24 * 3600);
        QTest::addRow("the evening of the repeated hour")
            << at("2025-04-05T22:30:00-03:00") << qint64(9000) << qint64(24 * 3600);
        QTest::addRow("the evening before the 25-hour day")
            << at("2025-04-04T23:00:00-03:00") << qint64(3600) << qint64(25 * 3600);
    }
    void refreshesOncePerDate() {
        QFETCH(QDateTime, start);
        QFETCH(qint64, firstAway);
        QFETCH(qint64, secondAway);
        FakeClock clock(start);
        AppDatabase db(m_dir.filePath(QStringLiteral("today-%1.db").arg(++m_files)));
        DeepSessionDao dao(&db, &clock);
        awaitOk(dao.insertSession(finished(QStringLiteral("evening"), start.addSecs(-1800))));

        auto list = dao.watchToday();
        settle(db);
        QCOMPARE(ids(*list), QStringList{"evening"});
        const int before = list->deliveries();
        const QDate firstDate = clock.nowLocal().date();

        clock.advance(std::chrono::seconds(firstAway) - 1ms);
        settle(db);
        QCOMPARE(list->deliveries(), before);
        QCOMPARE(clock.nowLocal().date(), firstDate);
        clock.advance(1ms);
        settle(db);
        QCOMPARE(list->deliveries(), before + 1);
        QCOMPARE(clock.nowLocal().date(), firstDate.addDays(1));
        QVERIFY(ids(*list).isEmpty());

        // A session of the new date, started on its first morning, is today's.
        awaitOk(
            dao.insertSession(finished(QStringLiteral("morning"), clock.nowLocal().addSecs(1800))));
        settle(db);
        QCOMPARE(ids(*list), QStringList{"morning"});

        const int atDateStart = list->deliveries();
        clock.advance(std::chrono::seconds(secondAway) - 1ms);
        settle(db);
        QCOMPARE(list->deliveries(), atDateStart);
        QCOMPARE(ids(*list), QStringList{"morning"});
        clock.advance(1ms);
        settle(db);
        QCOMPARE(list->deliveries(), atDateStart + 1);
        QCOMPARE(clock.nowLocal().date(), firstDate.addDays(2));
        QVERIFY(ids(*list).isEmpty());
    }

    // Made on the date whose midnight the clocks skip: its sessions from 01:00 on are today's,
    // the evening before is not.
    void todayOnTheDateWithoutMidnight() {
        FakeClock clock(at("2025-09-07T09:00:00-03:00"));
        AppDatabase db(m_dir.filePath(QStringLiteral("gap-day.db")));
        DeepSessionDao dao(&db, &clock);
        awaitOk(
            dao.insertSession(finished(QStringLiteral("late"), at("2025-09-06T23:59:00-04:00"))));
        awaitOk(
            dao.insertSession(finished(QStringLiteral("early"), at("2025-09-07T01:00:00-03:00"))));
        auto list = dao.watchToday();
        settle(db);
        QCOMPARE(ids(*list), QStringList{"early"});
    }
};

QTEST_GUILESS_MAIN(WatchTodaySantiagoTest)
#include "WatchTodaySantiagoTest.moc"
