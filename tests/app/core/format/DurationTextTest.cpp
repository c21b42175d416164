// The one way the App writes a span of minutes, as C++ and QML see it.
#include "core/format/DurationText.h"

#include <QtTest>

using namespace pelto::format;

class DurationTextTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data() {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hoursMinutes");
        QTest::addRow("nothing") << qint64(0) << "0m"
                                 << "0h 0m";
        QTest::addRow("below an hour") << qint64(45) << "45m"
                                       << "0h 45m";
        QTest::addRow("the last minute before an hour") << qint64(59) << "59m"
                                                        << "0h 59m";
        QTest::addRow("an hour exactly keeps its minutes") << qint64(60) << "1h 0m"
                                                           << "1h 0m";
        QTest::addRow("hours and minutes") << qint64(135) << "2h 15m"
                                           << "2h 15m";
        QTest::addRow("past a day, still in hours") << qint64(1505) << "25h 5m"
                                                    << "25h 5m";
    }
    void texts() {
        QFETCH(qint64, minutes);
        QTEST(durationText(minutes), "text");
        QTEST(hoursMinutesText(minutes), "hoursMinutes");
        // QML reaches the same functions through the singleton.
        const Durations durations;
        QTEST(durations.text(int(minutes)), "text");
        QTEST(durations.hoursMinutes(int(minutes)), "hoursMinutes");
    }
};

QTEST_GUILESS_MAIN(DurationTextTest)
#include "DurationTextTest.moc"
