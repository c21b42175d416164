#include "core/platform/LocalTime.h"

#include <QTimeZone>
#include <QtTest>

using pelto::platform::localMoment;
using pelto::platform::nextLocalMidnight;

namespace {

// An instant written with its offset, as the zone's clocks show it.
QDateTime at(const char *iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

// Runs with TZ=America/Santiago: 7 September 2025 begins at 01:00 (23:59:59 on the 6th is
// followed by 01:00), and on 5 April 2025 the hour 23:00-23:59 happens twice (the clocks go back
// from 24:00 to 23:00).
class LocalTimeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("America/Santiago"));
        QVERIFY(!QDateTime(QDate(2025, 9, 7), QTime(0, 0)).isValid());
    }

    void localMoment_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDateTime>("expected");
        QTest::addRow("ordinary day")
            << QDate(2025, 6, 10) << QTime(21, 0) << at("2025-06-10T21:00:00-04:00");
        QTest::addRow("last second before the gap")
            << QDate(2025, 9, 6) << QTime(23, 59, 59) << at("2025-09-06T23:59:59-04:00");
        QTest::addRow("skipped midnight")
            << QDate(2025, 9, 7) << QTime(0, 0) << at("2025-09-07T01:00:00-03:00");
        QTest::addRow("inside the skipped hour")
            << QDate(2025, 9, 7) << QTime(0, 30, 15) << at("2025-09-07T01:00:00-03:00");
        QTest::addRow("where the clocks land")
            << QDate(2025, 9, 7) << QTime(1, 0) << at("2025-09-07T01:00:00-03:00");
        QTest::addRow("repeated hour: its first pass")
            << QDate(2025, 4, 5) << QTime(23, 30) << at("2025-04-05T23:30:00-03:00");
        QTest::addRow("midnight after the repeated hour")
            << QDate(2025, 4, 6) << QTime(0, 0) << at("2025-04-06T00:00:00-04:00");
    }
    void localMoment() {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QDateTime, expected);
        const QDateTime moment = ::localMoment(date, time);
        QVERIFY(moment.isValid());
        QCOMPARE(moment.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        QCOMPARE(moment.date(), date);
    }

    // The next date's first moment, and how far off it is in running time.
    void nextLocalMidnight_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("expected");
        QTest::addColumn<qint64>("secondsAway");
        QTest::addRow("the day before the skipped midnight")
            << at("2025-09-06T12:00:00-04:00") << at("2025-09-07T01:00:00-03:00")
            << qint64(12 * 3600);
        QTest::addRow("its last second")
            << at("2025-09-06T23:59:59-04:00") << at("2025-09-07T01:00:00-03:00") << qint64(1);
        // Here a running App used to arm its next refresh for the skipped midnight.
        QTest::addRow("the midnight before")
            << at("2025-09-06T00:00:00-04:00") << at("2025-09-07T01:00:00-03:00") << qint64(86400);
        QTest::addRow("the first day of summer time")
            << at("2025-09-07T01:00:00-03:00") << at("2025-09-08T00:00:00-03:00")
            << qint64(23 * 3600);
        QTest::addRow("before the repeated hour")
            << at("2025-04-05T22:30:00-03:00") << at("2025-04-06T00:00:00-04:00") << qint64(9000);
        QTest::addRow("repeated hour, first pass")
            << at("2025-04-05T23:30:00-03:00") << at("2025-04-06T00:00:00-04:00") << qint64(5400);
        QTest::addRow("repeated hour, second pass")
            << at("2025-04-05T23:30:00-04:00") << at("2025-04-06T00:00:00-04:00") << qint64(1800);
        QTest::addRow("the first day of winter time")
            << at("2025-04-06T00:00:00-04:00") << at("2025-04-07T00:00:00-04:00") << qint64(86400);
    }
    void nextLocalMidnight() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, expected);
        QFETCH(qint64, secondsAway);
        const QDateTime midnight = ::nextLocalMidnight(now.toLocalTime());
        QVERIFY(midnight.isValid());
        QCOMPARE(midnight.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        QCOMPARE(midnight.date(), now.toLocalTime().date().addDays(1));
        QCOMPARE(now.secsTo(midnight), secondsAway);
    }
};

QTEST_GUILESS_MAIN(LocalTimeTest)
#include "LocalTimeTest.moc"
