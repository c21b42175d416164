// End to end: the real `pelto` host with the App library, the real PeltoAgent and the real
// devbackend on a free loopback port, under Xvfb and openbox. A new user signs up and onboards,
// which installs the agent (the fallback manager: no user systemd answers here) and reaches
// "/home"; Pelto is closed, the agent dies as a detached agent does with its session, and the
// next start of Pelto goes straight to "/home" with the session restored and the agent running
// again.
//
// The host is driven as a user would through its window where a step has a view to click, and
// otherwise through its test hooks (PELTO_TEST_HOOKS: commands on standard input). Where it is,
// PELTO_TRACE_FRAMES tells: the host logs the first frame it shows of each location. Waits are
// on conditions with generous limits, for a loaded CI machine.
#include "DevBackendProcess.h"
#include "PeltoProcess.h"

#include "core/platform/process/FallbackServiceManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest>

#include <signal.h>

#include <memory>

using namespace pelto;
using namespace pelto::testing;

namespace {

QJsonObject readPreferences() {
    const QString dir = QDir(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")))
                            .filePath(QStringLiteral("quillfen/Pelto"));
    QFile file(QDir(dir).filePath(QStringLiteral("preferences.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The login item the real host writes for "Launch at login".
QString autostartEntry() {
    return QDir(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")))
        .filePath(QStringLiteral("autostart/org.quillfen.pelto.desktop"));
}

} // namespace

class AppStartTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DevBackendProcess> m_backend;
    QString m_email;
    qint64 m_firstAgentPid = 0;

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "runs under tests/support/with-x11");
        // FallbackServiceManager reads the agent's folder from the same XDG variables as the
        // host and the agent.
        m_backend = std::make_unique<DevBackendProcess>(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(m_backend->start());
        m_email = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                  QStringLiteral("@example.test");
    }

    void cleanupTestCase() {
        if (const auto agent = platform::FallbackServiceManager::runningAgent())
            ::kill(static_cast<pid_t>(agent->pid), SIGKILL);
        if (m_backend)
            m_backend->stop();
    }

    // A backend address the App cannot use ends the host with status 1 and one clear line, before
    // anything is shown.
    void unusableBackendEndsTheHost() {
        PeltoProcess pelto(QUrl(QStringLiteral("http://backend.example.com")));
        QVERIFY(pelto.start());
        QVERIFY(pelto.process().waitForFinished(kStartMs));
        QCOMPARE(pelto.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(pelto.process().exitCode(), 1);
        QVERIFY2(pelto.errors().contains(QStringLiteral(
                     "Pelto cannot start: The backend URL must use https (plain http is accepted "
                     "only for a loopback host)\n")),
                 qPrintable(pelto.output()));
        QVERIFY(pelto.shownLocations().isEmpty());
    }

    // A new user: sign-up, onboarding with the agent's consent, the home page.
    void firstStartSignsUpAndOnboards() {
        PeltoProcess pelto(m_backend->baseUrl());
        QVERIFY(pelto.start());
        QVERIFY2(!pelto.waitForLine(QStringLiteral("^pelto: first frame of /auth at "), kStartMs)
                      .isEmpty(),
                 qPrintable(pelto.output()));
        QVERIFY(!pelto.locate(QStringLiteral("authPage")).isEmpty());
        QVERIFY(pelto.screenshot(QStringLiteral("start-signed-out-auth")));
        // "Launch at login" shows on from the start, but registers nothing before onboarding.
        QVERIFY(!QFile::exists(autostartEntry()));

        // Sign-up, through the sign-in page.
        QVERIFY2(signUp(pelto, m_email, QStringLiteral("correct horse")),
                 qPrintable(pelto.output()));

        // Onboarding, through its screens. The permission screen's button gives the consent
        // that installs and starts the agent.
        QVERIFY2(fillInFocusProfile(pelto, QStringLiteral("Ana")), qPrintable(pelto.output()));
        QVERIFY(pelto.screenshot(QStringLiteral("start-onboarding-focus-profile")));
        QVERIFY2(giveAgentConsent(pelto), qPrintable(pelto.output()));
        // The agent can be seen running before the line that chose to start it is read.
        QVERIFY2(!pelto
                      .waitForLine(QStringLiteral("^ServiceManager: no systemd user manager — "
                                                  "starting the agent directly$"),
                                   kStepMs)
                      .isEmpty(),
                 qPrintable(pelto.output()));
        m_firstAgentPid = platform::FallbackServiceManager::runningAgent()->pid;
        QVERIFY2(startFromPlan(pelto), qPrintable(pelto.output()));
        QVERIFY(!pelto.locate(QStringLiteral("ostrelScaffold")).isEmpty());
        QCOMPARE(pelto.shownLocations(),
                 (QStringList{QStringLiteral("/auth"), QStringLiteral("/onboarding"),
                              QStringLiteral("/home")}));

        QVERIFY2(quit(pelto), qPrintable(pelto.output()));
        const QJsonObject prefs = readPreferences();
        QCOMPARE(prefs.value(QStringLiteral("onboarding_completed")).toBool(), true);
        QFile entry(autostartEntry());
        QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(entry.fileName()));
        const QString host = QFileInfo(QStringLiteral(PELTO_HOST_EXE)).canonicalFilePath();
        QVERIFY(entry.readAll().contains("\nExec=" + host.toUtf8() + '\n'));
    }

    // The agent of the first run died (a detached agent ends with its session); the next start
    // of Pelto goes straight home, signed in, and starts the agent again.
    void restartGoesStraightHome() {
        QVERIFY(m_firstAgentPid > 0);
        ::kill(static_cast<pid_t>(m_firstAgentPid), SIGKILL);
        QVERIFY(QTest::qWaitFor(
            [] { return !platform::FallbackServiceManager::runningAgent().has_value(); }, kStepMs));

        PeltoProcess pelto(m_backend->baseUrl());
        QVERIFY(pelto.start());
        QVERIFY2(!pelto.waitForLine(QStringLiteral("^pelto: first frame of /home at "), kStartMs)
                      .isEmpty(),
                 qPrintable(pelto.output()));
        QCOMPARE(pelto.shownLocations(), QStringList{QStringLiteral("/home")});
        QCOMPARE(pelto.eval(QStringLiteral("Registry.currentUser.email")), m_email);
        QVERIFY(pelto.screenshot(QStringLiteral("start-session-restored-home")));

        QVERIFY2(!pelto
                      .waitForLine(QStringLiteral("^AgentBridge: Agent not running — installing$"),
                                   kStepMs)
                      .isEmpty(),
                 qPrintable(pelto.output()));
        QVERIFY2(QTest::qWaitFor(
                     [] { return platform::FallbackServiceManager::runningAgent().has_value(); },
                     kStepMs),
                 qPrintable(pelto.output()));
        QVERIFY(platform::FallbackServiceManager::runningAgent()->pid != m_firstAgentPid);
        QVERIFY2(quit(pelto), qPrintable(pelto.output()));
    }

    // Events still posted when the application object goes (a video sink's last frame, whose
    // deletion ends an object with an event of its own) do not hold up the quit.
    void eventsLeftAtTeardownDoNotHoldUpTheQuit() {
        PeltoProcess pelto(m_backend->baseUrl());
        QVERIFY(pelto.start());
        QVERIFY2(!pelto.waitForLine(QStringLiteral("^pelto: first frame of /home at "), kStartMs)
                      .isEmpty(),
                 qPrintable(pelto.output()));
        QCOMPARE(pelto.command(QStringLiteral("event-left-at-teardown")), QStringLiteral("ok"));
        QVERIFY2(closeAndWaitForEnd(pelto, 2 * kStartMs), qPrintable(pelto.output()));
        QVERIFY2(!pelto.errors().contains(QLatin1String("did not end within")),
                 qPrintable(pelto.errors()));
        QCOMPARE(pelto.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(pelto.process().exitCode(), 0);
    }

    // A teardown that hangs after the window closed does not leave Pelto running (a later start
    // would only hand over to it): the watchdog says where the threads are and ends the run as
    // failed. What was set just before quitting is on disk.
    void aTeardownThatHangsIsCutShort() {
        PeltoProcess pelto(m_backend->baseUrl());
        QVERIFY(pelto.start());
        QVERIFY2(!pelto.waitForLine(QStringLiteral("^pelto: first frame of /home at "), kStartMs)
                      .isEmpty(),
                 qPrintable(pelto.output()));
        QCOMPARE(pelto.eval(QStringLiteral(
                     "Registry.settingsController.selectWallpaper('snowfall'), 'ok'")),
                 QStringLiteral("ok"));
        QCOMPARE(pelto.command(QStringLiteral("hang-teardown")), QStringLiteral("ok"));
        const qint64 pid = pelto.process().processId();
        // Ten seconds, then gdb's report, which takes its time on a loaded machine.
        QVERIFY2(closeAndWaitForEnd(pelto, 2 * kStartMs), qPrintable(pelto.output()));
        const QString errors = pelto.errors();
        QCOMPARE(pelto.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(pelto.process().exitCode(), 70);
        QVERIFY2(errors.contains(
                     QLatin1String("pelto: the run did not end within 10s of quitting; ending it")),
                 qPrintable(errors));
        QVERIFY2(errors.contains(QLatin1String("pelto: the UI thread's last step: the login-link "
                                               "server, the App and the main view go")),
                 qPrintable(errors));
        // The hook's teardown sleeps on the UI thread, which the list of threads shows.
        const QRegularExpression uiThread(
            QStringLiteral("pelto: thread %1 \"pelto\" S (clock_)?nanosleep").arg(pid));
        QVERIFY2(uiThread.match(errors).hasMatch(), qPrintable(errors));
        // With the Debug preset's line-only debug information gdb names a frame by its function
        // alone ("~AppRuntime ()"), with full information by its qualified name.
        if (!QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty())
            QVERIFY2(errors.contains(QLatin1String("~AppRuntime")), qPrintable(errors));
        QCOMPARE(readPreferences().value(QStringLiteral("selected_wallpaper")).toString(),
                 QStringLiteral("snowfall"));
    }
};

QTEST_MAIN(AppStartTest)

#include "AppStartTest.moc"
