// The ISO-8601 date-times of the backend's and the local database's rows, read as instants or
// local wall times. Runs with TZ=Europe/Berlin.
#include "core/platform/IsoDateTime.h"

#include <QTimeZone>
#include <QtTest>

using namespace pelto::platform;

class IsoDateTimeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin")); }

    void parseIsoDateTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: no date-time
        const QDateTime utc10(QDate(2026, 6, 10), QTime(10, 0), Qt::UTC);
        QTest::addRow("Z with milliseconds") << "2026-06-10T10:00:00.000Z" << utc10;
        QTest::addRow("Z without fraction") << "2026-06-10T10:00:00Z" << utc10;
        QTest::addRow("offset with colon") << "2026-06-10T12:00:00+02:00" << utc10;
        QTest::addRow("negative offset, no colon") << "2026-06-10T05:30:00-0430" << utc10;
        QTest::addRow("offset hours only") << "2026-06-10T11:00:00+01" << utc10;
        QTest::addRow("six fraction digits, kept to the millisecond")
            << "2026-06-10T10:00:00.123456Z" << utc10.addMSecs(123);
        QTest::addRow("one fraction digit") << "2026-06-10T10:00:00.5Z" << utc10.addMSecs(500);
        QTest::addRow("no offset is local wall time")
            << "2026-06-10T10:00:00" << QDateTime(QDate(2026, 6, 10), QTime(10, 0));
        QTest::addRow("blank separator, minutes only")
            << "2026-06-10 10:00" << QDateTime(QDate(2026, 6, 10), QTime(10, 0));
        QTest::addRow("date alone is local midnight")
            << "2026-06-10" << QDateTime(QDate(2026, 6, 10), QTime(0, 0));
        QTest::addRow("seven fraction digits") << "2026-06-10T10:00:00.1234567Z" << QDateTime();
        QTest::addRow("empty") << "" << QDateTime();
        QTest::addRow("words") << "yesterday" << QDateTime();
        QTest::addRow("no such day") << "2026-02-30T10:00:00Z" << QDateTime();
        QTest::addRow("hour 25") << "2026-06-10T25:00:00Z" << QDateTime();
        QTest::addRow("trailing text") << "2026-06-10T10:00:00Zx" << QDateTime();
        QTest::addRow("empty fraction") << "2026-06-10T10:00:00.Z" << QDateTime();
    }

    void parseIsoDateTime() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = pelto::platform::parseIsoDateTime(text);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed) {
            QCOMPARE(*parsed, expected); // the same instant
            QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
        }
    }
};

QTEST_GUILESS_MAIN(IsoDateTimeTest)
#include "IsoDateTimeTest.moc"
