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
#include "ScreensFolder.h"

#include "core/platform/process/FallbackServiceManager.h"

#include <QDir>
#include <QFile>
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

namespace {

// Start-up of a Debug host with sanitizers on a loaded machine takes seconds, not minutes.
constexpr int kStartMs = 60000;
constexpr int kStepMs = 30000;

// One run of the real host. Its standard output holds the App's log lines, the frame trace and
// the hooks' answers.
class PeltoProcess {
public:
    PeltoProcess(const QUrl &backend) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELTO_BACKEND_URL"), backend.toString());
        env.insert(QStringLiteral("PELTO_TRACE_FRAMES"), QStringLiteral("1"));
        env.insert(QStringLiteral("PELTO_TEST_HOOKS"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Mesa's driver leaks at exit where the leak checker cannot name it; this test is not
        // about rendering.
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        // The software renderer leaves the textures of the onboarding pictures behind at exit
        // (Qt's own allocations, no App frame in them); the exit status here is about the run.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            const QByteArray err = m_process.readAllStandardError();
            m_stderr += QString::fromUtf8(err);
        });
    }
    ~PeltoProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool start() {
        m_process.start(QStringLiteral(PELTO_HOST_EXE), {});
        return m_process.waitForStarted(10000);
    }

    // The first line matching `pattern` that arrives within `ms` (also one that came before);
    // empty on time-out.
    QString waitForLine(const QString &pattern, int ms) {
        const QRegularExpression re(pattern);
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QString &line : std::as_const(m_lines)) {
                    if (re.match(line).hasMatch()) {
                        found = line;
                        return true;
                    }
                }
                return m_process.state() == QProcess::NotRunning;
            },
            ms);
        return found;
    }

    // Sends one hook command and returns its answer (the text after "pelto-test: <command> ").
    QString command(const QString &line) {
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString prefix = QStringLiteral("pelto-test: %1 ").arg(verb);
        const qsizetype before = m_lines.size();
        m_process.write(line.toUtf8() + '\n');
        QString answer;
        (void)QTest::qWaitFor(
            [&] {
                for (qsizetype i = before; i < m_lines.size(); ++i) {
                    if (m_lines.at(i).startsWith(prefix)) {
                        answer = m_lines.at(i).mid(prefix.size());
                        return true;
                    }
                }
                return m_process.state() == QProcess::NotRunning;
            },
            kStepMs);
        return answer;
    }

    QString eval(const QString &expression) {
        return command(QStringLiteral("eval ") + expression);
    }

    // The rectangle of the visible item named `objectName`, on the screen; empty when none.
    QRect locate(const QString &objectName) {
        const QStringList parts =
            command(QStringLiteral("locate ") + objectName).split(QLatin1Char(' '));
        if (parts.size() != 5)
            return {};
        return QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
    }

    // The locations the host has shown so far, in the order of their first frames.
    QStringList shownLocations() const {
        QStringList shown;
        static const QRegularExpression re(QStringLiteral("^pelto: first frame of (\\S+) at "));
        for (const QString &line : m_lines) {
            const auto match = re.match(line);
            if (match.hasMatch())
                shown << match.captured(1);
        }
        return shown;
    }

    // Saves a picture of the main window, sized as a 1280×800 screen shows it, under the build's
    // screens folder.
    bool screenshot(const QString &name) {
        eval(QStringLiteral("Window.window.width = 1280, Window.window.height = 800, 'ok'"));
        return command(QStringLiteral("grab ") + pelto::testing::screenPath(name)) == QLatin1String("ok");
    }

    const QStringList &lines() const { return m_lines; }
    const QString &errors() {
        m_stderr += QString::fromUtf8(m_process.readAllStandardError());
        return m_stderr;
    }
    QString output() const {
        return m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + m_stderr;
    }
    QProcess &process() { return m_process; }

private:
    void read() {
        m_buffer += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
    QString m_stderr;
};

bool xdotool(const QStringList &arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A click in the middle of `rect` (screen coordinates), through the X server as a mouse does.
bool clickAt(const QRect &rect) {
    const QPoint centre = rect.center();
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                    QString::number(centre.x()), QString::number(centre.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

QJsonObject readPreferences() {
    const QString dir = QDir(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")))
                            .filePath(QStringLiteral("quillfen/Pelto"));
    QFile file(QDir(dir).filePath(QStringLiteral("preferences.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class AppStartTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DevBackendProcess> m_backend;
    QString m_email;
    qint64 m_firstAgentPid = 0;

    // Waits until the view at `path` (NAME or OUTER/NAME, see the host's locate hook) is shown;
    // its rectangle on the screen, empty when it never was.
    static QRect waitShown(PeltoProcess &pelto, const QString &path, int ms = kStepMs) {
        QRect rect;
        (void)QTest::qWaitFor(
            [&] {
                rect = pelto.locate(path);
                return !rect.isEmpty() || pelto.process().state() == QProcess::NotRunning;
            },
            ms);
        return rect;
    }

    // Clicks the view at `path` once it is shown.
    static bool click(PeltoProcess &pelto, const QString &path) {
        const QRect rect = waitShown(pelto, path);
        if (rect.isEmpty()) {
            qWarning("not shown: %s", qPrintable(path));
            return false;
        }
        return clickAt(rect);
    }

    // Clicks the text field at `path` and types `text` into it, key by key.
    static bool typeInto(PeltoProcess &pelto, const QString &path, const QString &text) {
        return click(pelto, path) && xdotool({QStringLiteral("type"), QStringLiteral("--delay"),
                                              QStringLiteral("20"), text});
    }

    // Quits the host as a user does: the window manager's close shortcut on its window, which
    // ends the run where there is no tray. Its preferences are written on the way out.
    static bool quit(PeltoProcess &pelto) {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), QStringLiteral("^Pelto$")});
        if (!search.waitForFinished(kStepMs))
            return false;
        const QString window =
            QString::fromLatin1(search.readAllStandardOutput()).section('\n', 0, 0);
        if (window.isEmpty())
            return false;
        // The shortcut belongs to the window manager, so it goes through the X server's input
        // (XTEST) to the active window, not as an event sent to the window itself.
        if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}) ||
            !xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}))
            return false;
        if (!pelto.process().waitForFinished(kStepMs))
            return false;
        if (pelto.process().exitStatus() != QProcess::NormalExit || pelto.process().exitCode() != 0)
            qWarning("pelto ended with status %d: %s", pelto.process().exitCode(),
                     qPrintable(pelto.errors().right(3000)));
        return pelto.process().exitStatus() == QProcess::NormalExit &&
               pelto.process().exitCode() == 0;
    }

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

        // Sign-up, through the sign-in page.
        QVERIFY(click(pelto, QStringLiteral("authPage/modeSwitchAction")));
        QVERIFY(typeInto(pelto, QStringLiteral("authPage/emailField"), m_email));
        QVERIFY(typeInto(pelto, QStringLiteral("authPage/passwordField"),
                         QStringLiteral("correct horse")));
        QVERIFY(click(pelto, QStringLiteral("authPage/primaryButton")));
        QVERIFY2(
            !pelto.waitForLine(QStringLiteral("^pelto: first frame of /onboarding at "), kStepMs)
                 .isEmpty(),
            qPrintable(pelto.output()));

        // Onboarding, through its screens. The permission screen's button gives the consent
        // that installs and starts the agent.
        QVERIFY(click(pelto, QStringLiteral("welcomeScreen/getStartedButton")));
        QVERIFY(
            typeInto(pelto, QStringLiteral("enterNameScreen/nameField"), QStringLiteral("Ana")));
        QVERIFY(click(pelto, QStringLiteral("enterNameScreen/continueButton")));
        QVERIFY(click(pelto, QStringLiteral("focusProfileScreen/distractionChip0")));
        QVERIFY(click(pelto, QStringLiteral("focusProfileScreen/goalChip1")));
        QVERIFY(pelto.screenshot(QStringLiteral("start-onboarding-focus-profile")));
        QVERIFY(click(pelto, QStringLiteral("focusProfileScreen/continueButton")));
        // A fresh home has no trusted agent, so the screen asks for the consent.
        QVERIFY(!waitShown(pelto, QStringLiteral("permissionScreen")).isEmpty());
        QVERIFY2(click(pelto, QStringLiteral("permissionScreen/openSettingsButton")),
                 qPrintable(pelto.output()));
        QVERIFY2(QTest::qWaitFor(
                     [] { return platform::FallbackServiceManager::runningAgent().has_value(); },
                     kStepMs),
                 qPrintable(pelto.output()));
        QVERIFY(pelto.lines().contains(QStringLiteral(
            "ServiceManager: no systemd user manager — starting the agent directly")));
        m_firstAgentPid = platform::FallbackServiceManager::runningAgent()->pid;
        // The agent's trust flag moves the flow on to the plan by itself.
        QVERIFY2(click(pelto, QStringLiteral("planReadyScreen/startButton")),
                 qPrintable(pelto.output()));
        QVERIFY2(!pelto.waitForLine(QStringLiteral("^pelto: first frame of /home at "), kStepMs)
                      .isEmpty(),
                 qPrintable(pelto.output()));
        QVERIFY(!pelto.locate(QStringLiteral("ostrelScaffold")).isEmpty());
        QCOMPARE(pelto.shownLocations(),
                 (QStringList{QStringLiteral("/auth"), QStringLiteral("/onboarding"),
                              QStringLiteral("/home")}));

        QVERIFY2(quit(pelto), qPrintable(pelto.output()));
        const QJsonObject prefs = readPreferences();
        QCOMPARE(prefs.value(QStringLiteral("onboarding_completed")).toBool(), true);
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
};

QTEST_MAIN(AppStartTest)

#include "AppStartTest.moc"
