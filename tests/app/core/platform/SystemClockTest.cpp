#include "core/platform/Clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using pelto::platform::Clock;
using pelto::platform::SystemClock;
using pelto::platform::WallAlarm;

// The real clock's wake-up report: logind's PrepareForSleep on the system bus, here a bus of the
// test's own on which the test plays logind.
class SystemClockTest : public QObject {
    Q_OBJECT

    QProcess m_daemon;
    QString m_address;

    void sendPrepareForSleep(bool goingToSleep) {
        QDBusConnection logind = QDBusConnection(QStringLiteral("logind"));
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << goingToSleep;
        QVERIFY(logind.send(signal));
    }

private slots:
    void initTestCase() {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address")});
        m_daemon.start();
        QVERIFY(m_daemon.waitForStarted(10000));
        QDeadlineTimer deadline(10000);
        while (!m_daemon.canReadLine() && !deadline.hasExpired())
            m_daemon.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
        // Read by the first use of the system bus, which no code of this process made yet.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
        QDBusConnection logind = QDBusConnection::connectToBus(m_address, QStringLiteral("logind"));
        QVERIFY(logind.isConnected());
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    }

    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    // Only the wake-up counts as a jump of wall time, and only once someone uses wall alarms.
    void wakeUpMakesWallAlarmsLookAgain() {
        SystemClock clock;
        QSignalSpy jumps(&clock, &Clock::wallTimeJumped);
        const std::unique_ptr<WallAlarm> alarm = clock.createWallAlarm();
        alarm->start(clock.nowLocal().addDays(1));
        QVERIFY(QDBusConnection::systemBus().isConnected());

        // Going to sleep is no jump yet (a negative can only be shown by waiting a little).
        sendPrepareForSleep(true);
        QTest::qWait(200);
        QCOMPARE(jumps.size(), 0);
        sendPrepareForSleep(false);
        QTRY_COMPARE(jumps.size(), 1);
        QVERIFY(alarm->isActive());
    }

    // A moment already passed is reached from the event loop, not inside start().
    void passedMomentIsReachedFromTheLoop() {
        SystemClock clock;
        const std::unique_ptr<WallAlarm> alarm = clock.createWallAlarm();
        QSignalSpy reached(alarm.get(), &WallAlarm::reached);
        alarm->start(clock.nowLocal().addSecs(-1));
        QCOMPARE(reached.size(), 0);
        QTRY_COMPARE(reached.size(), 1);
        QVERIFY(!alarm->isActive());
    }
};

QTEST_GUILESS_MAIN(SystemClockTest)
#include "SystemClockTest.moc"
