// The real `pelto` host with the App library under libfaketime, in America/Santiago on
// 6 September 2025: the day before the clocks skip midnight (23:59:59 is followed by 01:00 on
// the 7th). A new user signs up and finishes onboarding, which builds the home page and arms its
// refresh for the next date; then the machine sleeps into the evening and the App runs across the
// skipped midnight. It must neither crash nor spin: the 21:00 summary is shown once, today's
// deep work is refreshed once, at 01:00, and the run quits cleanly.
//
// The App's wall clock is libfaketime's, read from a file the test rewrites (an offset from the
// real time); its monotonic clock is the real one, so timers run as they would. Each move of the
// wall clock is announced as a wake-up (logind's PrepareForSleep(false) on a system bus of the
// test's own), as a resume from sleep is. The same bus is the App's session bus, on which the test
// plays the notification server.
#include "DevBackendProcess.h"
#include "NotificationBus.h"
#include "PeltoProcess.h"

#include "core/platform/process/FallbackServiceManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>
#include <QtTest>

#include <signal.h>

#include <algorithm>
#include <memory>

using namespace pelto;
using namespace pelto::testing;
using namespace notificationtest;

namespace {

QDateTime at(const char *iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Debian's multi-threaded libfaketime (package faketime): the App runs threads of its own.
QString fakeTimeLibrary() {
    for (const char *dir :
         {"/usr/lib/x86_64-linux-gnu/faketime", "/usr/lib/aarch64-linux-gnu/faketime",
          "/usr/lib/faketime", "/usr/local/lib/faketime"}) {
        const QString path = QString::fromLatin1(dir) + QStringLiteral("/libfaketimeMT.so.1");
        if (QFile::exists(path))
            return path;
    }
    return {};
}

} // namespace

class SkippedMidnightTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DevBackendProcess> m_backend;
    PrivateBus m_bus;
    RecordingServer m_notifications;
    QTemporaryDir m_dir;
    QString m_library;

    QString timeFile() const { return m_dir.filePath(QStringLiteral("faketime.rc")); }

    // Sets the App's wall clock to `moment` from now on (libfaketime reads the file at every
    // look at the clock).
    bool setAppClock(const QDateTime &moment) {
        const qint64 offset = QDateTime::currentDateTimeUtc().secsTo(moment);
        QFile file(timeFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(QByteArray(offset < 0 ? "" : "+") + QByteArray::number(offset) + '\n');
        return true;
    }

    // What a resume from sleep tells the App: its wall clock may have moved.
    bool announceWakeUp() {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << false;
        return m_bus.server.send(signal);
    }

    // The App's wall clock, as an instant; its date as the App's zone reads it.
    static QDateTime appTime(PeltoProcess &pelto) {
        bool ok = false;
        const qint64 ms = pelto.eval(QStringLiteral("String(Date.now())")).toLongLong(&ok);
        return ok ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime();
    }
    static QDate appDate(PeltoProcess &pelto) {
        return appTime(pelto).toTimeZone(QTimeZone(QByteArrayLiteral("America/Santiago"))).date();
    }

    // The number of times today's deep-work value changed since countTodayChanges().
    static int todayChanges(PeltoProcess &pelto) {
        bool ok = false;
        const int count =
            pelto.eval(QStringLiteral("Registry.todayDeepWorkSeconds.objectName")).toInt(&ok);
        return ok ? count : -1;
    }

    int summariesShown() const {
        return int(std::count_if(
            m_notifications.shown.begin(), m_notifications.shown.end(),
            [](const RecordingServer::Shown &shown) { return shown.summary == kSummaryTitle; }));
    }

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "runs under tests/support/with-x11");
        m_library = fakeTimeLibrary();
        QVERIFY2(!m_library.isEmpty(), "libfaketime is installed (package faketime)");
        QVERIFY(m_dir.isValid());
        QVERIFY(m_bus.start());
        QVERIFY(m_bus.serve(&m_notifications));
        QVERIFY(m_bus.server.registerService(QStringLiteral("org.freedesktop.login1")));
        m_backend = std::make_unique<DevBackendProcess>(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(m_backend->start());
    }

    void cleanupTestCase() {
        if (const auto agent = platform::FallbackServiceManager::runningAgent())
            ::kill(static_cast<pid_t>(agent->pid), SIGKILL);
        if (m_backend)
            m_backend->stop();
    }

    void homeRunsAcrossTheSkippedMidnight() {
        QVERIFY(setAppClock(at("2025-09-06T20:30:00-04:00")));
        PeltoProcess pelto(m_backend->baseUrl());
        QProcessEnvironment env = pelto.process().processEnvironment();
        env.insert(QStringLiteral("TZ"), QStringLiteral("America/Santiago"));
        env.insert(QStringLiteral("LD_PRELOAD"), m_library);
        env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), timeFile());
        env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
        // Timers run on real time: only the wall clock is the test's.
        env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        // The preloaded library comes before the sanitizer's runtime in a Debug build.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":verify_asan_link_order=0"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address);
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_bus.address);
        pelto.process().setProcessEnvironment(env);
        QVERIFY(pelto.start());

        // Finishing onboarding builds the home page on 6 September.
        const QString email =
            QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) + "@example.test";
        QVERIFY2(
            signUpAndOnboard(pelto, email, QStringLiteral("correct horse"), QStringLiteral("Ana")),
            qPrintable(pelto.recentOutput()));
        QCOMPARE(appDate(pelto), QDate(2025, 9, 6));
        QVERIFY(!pelto.locate(QStringLiteral("homePage")).isEmpty());

        // Today's deep work counts its refreshes from here; the settings' first read schedules
        // the daily summary (on by default).
        QCOMPARE(
            pelto.eval(QStringLiteral("(function () { const today = Registry.todayDeepWorkSeconds;"
                                      " today.objectName = '0';"
                                      " today.changed.connect(function () {"
                                      " today.objectName = String(Number(today.objectName) + 1) });"
                                      " return 'ok' })()")),
            QStringLiteral("ok"));
        QCOMPARE(pelto.eval(QStringLiteral("Registry.settingsController.state.notifyDailySummary")),
                 QStringLiteral("true"));
        QVERIFY2(!pelto
                      .waitForLine(
                          QStringLiteral("^NotificationService: daily summary scheduled at 21:00$"),
                          kStepMs)
                      .isEmpty(),
                 qPrintable(pelto.recentOutput()));

        // Asleep until just before 21:00: the summary is shown once, at 21:00.
        QVERIFY(setAppClock(at("2025-09-06T20:59:50-04:00")));
        QVERIFY(announceWakeUp());
        QVERIFY2(QTest::qWaitFor([&] { return summariesShown() >= 1; }, kStartMs),
                 qPrintable(pelto.recentOutput()));
        QVERIFY(appTime(pelto) >= at("2025-09-06T21:00:00-04:00"));

        // Asleep until just before the skipped midnight, then on across it.
        QVERIFY(setAppClock(at("2025-09-06T23:59:45-04:00")));
        QVERIFY(announceWakeUp());
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return appTime(pelto) >= at("2025-09-07T01:00:05-03:00") ||
                                pelto.process().state() == QProcess::NotRunning;
                     },
                     kStartMs),
                 qPrintable(pelto.recentOutput()));
        QVERIFY2(pelto.process().state() == QProcess::Running,
                 qPrintable(pelto.errors().right(20000)));
        QVERIFY2(QTest::qWaitFor([&] { return todayChanges(pelto) >= 1; }, kStepMs),
                 qPrintable(pelto.recentOutput()));
        // Nothing more comes of the new date: no second refresh, no second summary.
        QTest::qWait(3000);
        QCOMPARE(todayChanges(pelto), 1);
        QCOMPARE(pelto.eval(QStringLiteral("Registry.todayDeepWorkSeconds.value")),
                 QStringLiteral("0"));
        QCOMPARE(summariesShown(), 1);
        QCOMPARE(int(m_notifications.shown.size()), 1);
        QCOMPARE(appDate(pelto), QDate(2025, 9, 7));
        QVERIFY(!pelto.locate(QStringLiteral("homePage")).isEmpty());

        QVERIFY2(quit(pelto), qPrintable(pelto.output()));
    }
};

QTEST_MAIN(SkippedMidnightTest)

#include "SkippedMidnightTest.moc"
