#include "DbFixture.h"
#include "LogCapture.h"
#include "NotificationBus.h"

#include "core/platform/FakeClock.h"
#include "core/services/notifications/DbusNotificationBackend.h"
#include "core/services/notifications/NotificationBackend.h"
#include "core/services/notifications/NotificationService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QTimeZone>
#include <QtTest>

using namespace pelto;
using namespace std::chrono_literals;
using platform::FakeClock;
using services::DbusNotificationBackend;
using services::NotificationService;
using namespace notificationtest;

namespace {

// Records every call as one line of text; answers permission requests with `permission`.
class RecordingBackend : public services::NotificationBackend {
public:
    explicit RecordingBackend(QStringList *calls)
        : m_calls(calls) {}

    std::optional<bool> permission;

    QCoro::Task<void> initialize() override {
        m_calls->append(QStringLiteral("initialize"));
        co_return;
    }
    QCoro::Task<std::optional<bool>> requestPermission() override {
        m_calls->append(QStringLiteral("permission"));
        co_return std::optional<bool>(permission);
    }
    QCoro::Task<void> scheduleDaily(int id, QString title, QString body, QDateTime first) override {
        m_calls->append(QStringLiteral("schedule %1 %2 | %3 | %4")
                            .arg(id)
                            .arg(first.toString(Qt::ISODate), title, body));
        co_return;
    }
    QCoro::Task<void> cancel(int id) override {
        m_calls->append(QStringLiteral("cancel %1").arg(id));
        co_return;
    }

private:
    QStringList *m_calls;
};

} // namespace

// Runs with TZ=Europe/Berlin: 29 March 2026 has 23 hours.
class NotificationServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin")); }

    void nextInstanceOfTime_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QDateTime>("expected");
        const QDate d(2026, 6, 10);
        QTest::addRow("before the hour")
            << QDateTime(d, QTime(20, 59)) << 21 << QDateTime(d, QTime(21, 0));
        QTest::addRow("exactly the hour")
            << QDateTime(d, QTime(21, 0)) << 21 << QDateTime(d, QTime(21, 0));
        QTest::addRow("one second past")
            << QDateTime(d, QTime(21, 0, 1)) << 21 << QDateTime(d.addDays(1), QTime(21, 0));
        QTest::addRow("end of month") << QDateTime(QDate(2026, 6, 30), QTime(23, 0)) << 20
                                      << QDateTime(QDate(2026, 7, 1), QTime(20, 0));
        QTest::addRow("before the short night")
            << QDateTime(QDate(2026, 3, 28), QTime(21, 30)) << 21
            << QDateTime(QDate(2026, 3, 29), QTime(21, 0));
        QTest::addRow("before the long night")
            << QDateTime(QDate(2026, 10, 24), QTime(20, 30)) << 20
            << QDateTime(QDate(2026, 10, 25), QTime(20, 0));
    }
    void nextInstanceOfTime() {
        QFETCH(QDateTime, now);
        QFETCH(int, hour);
        QFETCH(QDateTime, expected);
        const QDateTime next = NotificationService::nextInstanceOfTime(hour, now);
        QCOMPARE(next, expected);
        QCOMPARE(next.time(), QTime(hour, 0));
    }

    void switches_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("logs");
        QTest::addRow("summary on")
            << "summary on"
            << QStringList{"cancel 1001", "schedule 1001 2026-06-10T21:00:00 | " + kSummaryTitle +
                                              " | " + kSummaryBody}
            << QStringList{"NotificationService: daily summary scheduled at 21:00"};
        QTest::addRow("streak on")
            << "streak on"
            << QStringList{"cancel 1002", "schedule 1002 2026-06-11T20:00:00 | " + kStreakTitle +
                                              " | " + kStreakBody}
            << QStringList{"NotificationService: streak reminder scheduled at 20:00"};
        QTest::addRow("streak off")
            << "streak off" << QStringList{"cancel 1002"}
            << QStringList{"NotificationService: streak reminder cancelled"};
        QTest::addRow("both off") << "both off" << QStringList{"cancel 1001", "cancel 1002"}
                                  << QStringList{"NotificationService: daily summary cancelled",
                                                 "NotificationService: streak reminder cancelled"};
        QTest::addRow("both on") << "both on"
                                 << QStringList{"cancel 1001",
                                                "schedule 1001 2026-06-10T21:00:00 | " +
                                                    kSummaryTitle + " | " + kSummaryBody,
                                                "cancel 1002",
                                                "schedule 1002 2026-06-11T20:00:00 | " +
                                                    kStreakTitle + " | " + kStreakBody}
                                 << QStringList{
                                        "NotificationService: daily summary scheduled at 21:00",
                                        "NotificationService: streak reminder scheduled at 20:00"};
    }
    void switches() {
        QFETCH(QString, action);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, logs);
        FakeClock clock(QDateTime(QDate(2026, 6, 10), QTime(20, 30)));
        QStringList recorded;
        NotificationService service(std::make_unique<RecordingBackend>(&recorded), &clock);
        testing::LogCapture capture;
        if (action == "summary on")
            awaitOk(service.scheduleDailySummary(true));
        else if (action == "streak on")
            awaitOk(service.scheduleStreakReminder(true));
        else if (action == "streak off")
            awaitOk(service.scheduleStreakReminder(false));
        else if (action == "both off")
            awaitOk(service.reschedule(false, false));
        else
            awaitOk(service.reschedule(true, true));
        QCOMPARE(recorded, calls);
        QCOMPARE(capture.lines(), logs);
    }

    void initOnceAndPermission() {
        FakeClock clock(QDateTime(QDate(2026, 6, 10), QTime(9, 0)));
        QStringList recorded;
        auto owned = std::make_unique<RecordingBackend>(&recorded);
        RecordingBackend *backend = owned.get();
        NotificationService service(std::move(owned), &clock);
        testing::LogCapture capture;
        awaitOk(service.init());
        awaitOk(service.init());
        QVERIFY(service.isInitialised());
        QCOMPARE(recorded, QStringList{"initialize"});
        QCOMPARE(capture.lines(), QStringList{"NotificationService: initialised (macos)"});

        capture.clear();
        QCOMPARE(awaitOk(service.requestPermission()), false);
        backend->permission = false;
        QCOMPARE(awaitOk(service.requestPermission()), false);
        backend->permission = true;
        QCOMPARE(awaitOk(service.requestPermission()), true);
        QCOMPARE(capture.lines(), (QStringList{"NotificationService: permission granted=false",
                                               "NotificationService: permission granted=false",
                                               "NotificationService: permission granted=true"}));
    }

    void nextOccurrenceStepsByCalendarDate_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("expected");
        QTest::addRow("ahead") << QDate(2026, 3, 29) << QDateTime(QDate(2026, 3, 28), QTime(21, 0))
                               << QDateTime(QDate(2026, 3, 29), QTime(21, 0));
        QTest::addRow("slept through two days")
            << QDate(2026, 3, 29) << QDateTime(QDate(2026, 3, 31), QTime(22, 0))
            << QDateTime(QDate(2026, 4, 1), QTime(21, 0));
    }
    void nextOccurrenceStepsByCalendarDate() {
        QFETCH(QDate, from);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, expected);
        QCOMPARE(DbusNotificationBackend::nextOccurrence(from, QTime(21, 0), now), expected);
    }

    // The real backend on a session bus of the test's own, with a notification server that
    // records what it receives.
    void deliversOverARealSessionBus() {
        PrivateBus bus;
        QVERIFY(bus.start());

        // 20:59:59 on the Saturday before the 23-hour Sunday.
        FakeClock clock(QDateTime(QDate(2026, 3, 28), QTime(20, 59, 59)));
        NotificationService service(std::make_unique<DbusNotificationBackend>(bus.client, &clock),
                                    &clock);
        QCOMPARE(awaitOk(service.requestPermission()), false);

        RecordingServer recorder;
        QVERIFY(bus.serve(&recorder));
        QCOMPARE(awaitOk(service.requestPermission()), true);

        awaitOk(service.reschedule(true, false));
        clock.advance(999ms);
        flush(bus.client);
        QCOMPARE(recorder.shown.size(), 0);
        clock.advance(1ms);
        QTRY_COMPARE(recorder.shown.size(), 1);
        QCOMPARE(recorder.shown[0].appName, QStringLiteral("Pelto"));
        QCOMPARE(recorder.shown[0].summary, kSummaryTitle);
        QCOMPARE(recorder.shown[0].body, kSummaryBody);
        QCOMPARE(recorder.shown[0].replaces, 0u);
        QCOMPARE(recorder.shown[0].timeout, -1);

        // The next one is Sunday 21:00, 23 hours later.
        clock.advance(23h - 1ms);
        flush(bus.client);
        QCOMPARE(recorder.shown.size(), 1);
        clock.advance(1ms);
        QTRY_COMPARE(recorder.shown.size(), 2);
        QCOMPARE(clock.nowLocal(), QDateTime(QDate(2026, 3, 29), QTime(21, 0)));
        QCOMPARE(recorder.shown[1].replaces, 42u);

        // Rescheduling does not stack a second timer; switching off stops it.
        clock.advance(1h);
        awaitOk(service.reschedule(true, false));
        clock.advance(24h);
        QTRY_COMPARE(recorder.shown.size(), 3);
        awaitOk(service.reschedule(false, false));
        clock.advance(72h);
        flush(bus.client);
        QCOMPARE(recorder.shown.size(), 3);
    }

    // The 21:00 summary follows the wall clock across a suspend: a timer that counted only
    // running time would come late by the whole sleep. One slept through is shown on waking the
    // same evening and dropped when the machine wakes on a later date.
    void summaryKeepsItsWallTimeAcrossSleep_data() {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<qint64>("sleptMinutes");
        QTest::addColumn<int>("shownOnWaking");
        QTest::addColumn<qint64>("minutesToNext");
        QTest::addRow("asleep two afternoon hours")
            << QTime(14, 0) << qint64(120) << 0 << qint64(300);
        QTest::addRow("asleep over 21:00, woken that evening")
            << QTime(20, 30) << qint64(120) << 1 << qint64(22 * 60 + 30);
        QTest::addRow("asleep over 21:00 until the next morning")
            << QTime(20, 30) << qint64(12 * 60) << 0 << qint64(12 * 60 + 30);
    }
    void summaryKeepsItsWallTimeAcrossSleep() {
        QFETCH(QTime, start);
        QFETCH(qint64, sleptMinutes);
        QFETCH(int, shownOnWaking);
        QFETCH(qint64, minutesToNext);
        PrivateBus bus;
        QVERIFY(bus.start());
        RecordingServer recorder;
        QVERIFY(bus.serve(&recorder));
        FakeClock clock(QDateTime(QDate(2026, 3, 10), start));
        NotificationService service(std::make_unique<DbusNotificationBackend>(bus.client, &clock),
                                    &clock);
        awaitOk(service.reschedule(true, false));

        clock.sleepAndWake(std::chrono::minutes(sleptMinutes));
        flush(bus.client);
        QCOMPARE(recorder.shown.size(), shownOnWaking);

        clock.advance(std::chrono::minutes(minutesToNext) - 1ms);
        flush(bus.client);
        QCOMPARE(recorder.shown.size(), shownOnWaking);
        clock.advance(1ms);
        QTRY_COMPARE(recorder.shown.size(), shownOnWaking + 1);
        QCOMPARE(clock.nowLocal().time(), QTime(21, 0));
        QCOMPARE(recorder.shown.last().summary, kSummaryTitle);
    }
};

QTEST_GUILESS_MAIN(NotificationServiceTest)
#include "NotificationServiceTest.moc"
