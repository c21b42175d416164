#include "DbFixture.h"
#include "NotificationBus.h"

#include "core/platform/FakeClock.h"
#include "core/services/notifications/DbusNotificationBackend.h"
#include "core/services/notifications/NotificationService.h"

#include <QTimeZone>
#include <QtTest>

using namespace pelto;
using namespace std::chrono_literals;
using namespace notificationtest;
using platform::FakeClock;
using services::DbusNotificationBackend;
using services::NotificationService;

namespace {

QDateTime at(const char *iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

// Runs with TZ=America/Santiago: 7 September 2025 begins at 01:00 (its midnight is skipped),
// and 5 April 2025 has 25 hours (23:00-23:59 happens twice). The daily notifications keep their
// wall-clock times across both nights; a time the clocks skip on a date is due where they land.
class NotificationScheduleSantiagoTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("America/Santiago")); }

    void nextInstanceOfTime_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QDateTime>("expected");
        QTest::addRow("summary past, the next day without midnight")
            << at("2025-09-06T21:30:00-04:00") << 21 << at("2025-09-07T21:00:00-03:00");
        QTest::addRow("reminder past, the next day of 25 hours")
            << at("2025-04-05T23:30:00-04:00") << 20 << at("2025-04-06T20:00:00-04:00");
        QTest::addRow("an hour the next date skips")
            << at("2025-09-06T12:00:00-04:00") << 0 << at("2025-09-07T01:00:00-03:00");
    }
    void nextInstanceOfTime() {
        QFETCH(QDateTime, now);
        QFETCH(int, hour);
        QFETCH(QDateTime, expected);
        const QDateTime next = NotificationService::nextInstanceOfTime(hour, now.toLocalTime());
        QVERIFY(next.isValid());
        QCOMPARE(next.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    void nextOccurrenceOfASkippedTime() {
        const QDateTime next = DbusNotificationBackend::nextOccurrence(
            QDate(2025, 9, 7), QTime(0, 30), at("2025-09-06T22:00:00-04:00").toLocalTime());
        QVERIFY(next.isValid());
        QCOMPARE(next.toMSecsSinceEpoch(), at("2025-09-07T01:00:00-03:00").toMSecsSinceEpoch());
    }

    // Both notifications switched on in the evening and left running over the odd night: each
    // is shown once a day, at its own wall-clock time, which is 23 or 25 hours on.
    void bothShownOnceADayAcrossTheNight_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<qint64>("hoursToNext");
        QTest::addRow("the skipped midnight") << at("2025-09-06T19:59:59-04:00") << qint64(23);
        QTest::addRow("the repeated hour") << at("2025-04-05T19:59:59-03:00") << qint64(25);
    }
    void bothShownOnceADayAcrossTheNight() {
        QFETCH(QDateTime, start);
        QFETCH(qint64, hoursToNext);
        PrivateBus bus;
        QVERIFY(bus.start());
        RecordingServer recorder;
        QVERIFY(bus.serve(&recorder));
        FakeClock clock(start);
        NotificationService service(std::make_unique<DbusNotificationBackend>(bus.client, &clock),
                                    &clock);
        awaitOk(service.reschedule(true, true));
        const auto summaries = [&recorder] {
            return std::count_if(recorder.shown.begin(), recorder.shown.end(),
                                 [](const auto &shown) { return shown.summary == kSummaryTitle; });
        };

        // 20:00, then 21:00.
        clock.advance(1s);
        QTRY_COMPARE(recorder.shown.size(), 1);
        QCOMPARE(recorder.shown[0].summary, kStreakTitle);
        clock.advance(1h);
        QTRY_COMPARE(recorder.shown.size(), 2);
        QCOMPARE(recorder.shown[1].summary, kSummaryTitle);

        // Over the night: nothing until the next evening's 20:00.
        clock.advance(std::chrono::hours(hoursToNext) - 1h - 1ms);
        flush(bus.client);
        QCOMPARE(recorder.shown.size(), 2);
        clock.advance(1ms);
        QTRY_COMPARE(recorder.shown.size(), 3);
        QCOMPARE(recorder.shown[2].summary, kStreakTitle);
        QCOMPARE(clock.nowLocal().date(), start.toLocalTime().date().addDays(1));
        QCOMPARE(clock.nowLocal().time(), QTime(20, 0));
        clock.advance(1h);
        QTRY_COMPARE(recorder.shown.size(), 4);
        QCOMPARE(summaries(), 2);
        QCOMPARE(clock.nowLocal().time(), QTime(21, 0));
    }
};

QTEST_GUILESS_MAIN(NotificationScheduleSantiagoTest)
#include "NotificationScheduleSantiagoTest.moc"
