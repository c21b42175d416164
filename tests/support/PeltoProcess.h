#pragma once

// The real `pelto` host run by an end-to-end test, driven as a user would through its window
// (clicks and typing through the X server) and, where a step has no view to click, through its
// test hooks (PELTO_TEST_HOOKS: commands on standard input). PELTO_TRACE_FRAMES tells which
// location the host showed first when. Waits are on conditions with generous limits, for a
// loaded CI machine. The including target defines PELTO_HOST_EXE and PELTO_SCREENS_DIR.
#include "ScreensFolder.h"
#include "SettledLayout.h"

#include "core/platform/process/FallbackServiceManager.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QUrl>
#include <QtTest>

#include <optional>

namespace pelto::testing {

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

    bool start(const QStringList &arguments = {}) {
        m_process.start(QStringLiteral(PELTO_HOST_EXE), arguments);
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
        return command(QStringLiteral("grab ") + pelto::testing::screenPath(name)) ==
               QLatin1String("ok");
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
    // The last `count` lines of standard output other than the hooks' answers, then the end of
    // standard error: what a failed step needs shown first.
    QString recentOutput(qsizetype count = 30) {
        QStringList recent;
        for (qsizetype i = m_lines.size() - 1; i >= 0 && recent.size() < count; --i) {
            if (!m_lines.at(i).startsWith(QLatin1String("pelto-test: ")))
                recent.prepend(m_lines.at(i));
        }
        return recent.join(QLatin1Char('\n')) + QStringLiteral("\nstandard error:\n") +
               errors().right(2000);
    }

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

inline bool xdotool(const QStringList &arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A click in the middle of `rect` (screen coordinates), through the X server as a mouse does.
inline bool clickAt(const QRect &rect) {
    const QPoint centre = rect.center();
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                    QString::number(centre.x()), QString::number(centre.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// Waits until the view at `path` (NAME or OUTER/NAME, see the host's locate hook) is shown and
// stands still (see SettledLayout.h), looking again every 200 ms; its rectangle on the screen,
// empty when it never was.
inline QRect waitShown(PeltoProcess &pelto, const QString &path, int ms = kStepMs) {
    return waitSettled([&] { return pelto.locate(path); },
                       [&] {
                           if (pelto.process().state() == QProcess::NotRunning)
                               return false;
                           QTest::qWait(200);
                           return true;
                       },
                       ms);
}

// Clicks the view at `path` once it is shown.
inline bool click(PeltoProcess &pelto, const QString &path) {
    const QRect rect = waitShown(pelto, path);
    if (rect.isEmpty()) {
        qWarning("not shown: %s", qPrintable(path));
        return false;
    }
    return clickAt(rect);
}

// Clicks the text field at `path` and types `text` into it, key by key.
inline bool typeInto(PeltoProcess &pelto, const QString &path, const QString &text) {
    return click(pelto, path) &&
           xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// A new user's way in, in steps, so that a test can look at the host between them; each step
// returns false (and says which part failed) when the host did not follow.

inline bool failedStep(const char *step) {
    qWarning("%s", step);
    return false;
}

// Sign-up on the sign-in page shown after start: the switch to sign-up, the email and password
// typed in, the primary button; up to the first frame of onboarding.
inline bool signUp(PeltoProcess &pelto, const QString &email, const QString &password) {
    if (!click(pelto, QStringLiteral("authPage/modeSwitchAction")) ||
        !typeInto(pelto, QStringLiteral("authPage/emailField"), email) ||
        !typeInto(pelto, QStringLiteral("authPage/passwordField"), password) ||
        !click(pelto, QStringLiteral("authPage/primaryButton")))
        return failedStep("sign-up: the sign-in page could not be filled in");
    if (pelto.waitForLine(QStringLiteral("^pelto: first frame of /onboarding at "), kStepMs)
            .isEmpty())
        return failedStep("sign-up: onboarding was not shown");
    return true;
}

// Onboarding's first screens: welcome, the user's name, and one distraction and one goal chosen
// on the focus profile, which stays shown.
inline bool fillInFocusProfile(PeltoProcess &pelto, const QString &name) {
    if (!click(pelto, QStringLiteral("welcomeScreen/getStartedButton")) ||
        !typeInto(pelto, QStringLiteral("enterNameScreen/nameField"), name) ||
        !click(pelto, QStringLiteral("enterNameScreen/continueButton")) ||
        !click(pelto, QStringLiteral("focusProfileScreen/distractionChip0")) ||
        !click(pelto, QStringLiteral("focusProfileScreen/goalChip1")))
        return failedStep("onboarding: the focus profile could not be filled in");
    return true;
}

// On from the focus profile to the permission screen, whose button gives the consent that
// installs and starts the agent (a fresh home has no trusted agent, so the screen asks); true
// once the agent runs.
inline bool giveAgentConsent(PeltoProcess &pelto) {
    if (!click(pelto, QStringLiteral("focusProfileScreen/continueButton")))
        return failedStep("onboarding: the focus profile could not be left");
    if (waitShown(pelto, QStringLiteral("permissionScreen")).isEmpty())
        return failedStep("onboarding: the permission screen was not shown");
    if (!click(pelto, QStringLiteral("permissionScreen/openSettingsButton")))
        return failedStep("onboarding: the consent could not be given");
    if (!QTest::qWaitFor(
            [] { return platform::FallbackServiceManager::runningAgent().has_value(); }, kStepMs))
        return failedStep("onboarding: the agent did not start after the consent");
    return true;
}

// The agent's trust flag moves the flow on to the plan by itself; its start button leads home.
inline bool startFromPlan(PeltoProcess &pelto) {
    if (!click(pelto, QStringLiteral("planReadyScreen/startButton")))
        return failedStep("onboarding: the plan's start button could not be clicked");
    if (pelto.waitForLine(QStringLiteral("^pelto: first frame of /home at "), kStepMs).isEmpty())
        return failedStep("onboarding: the home page was not shown");
    return true;
}

// All of the above from a started host: the sign-in page, sign-up, onboarding with the agent's
// consent, the home page.
inline bool signUpAndOnboard(PeltoProcess &pelto, const QString &email, const QString &password,
                             const QString &name) {
    if (pelto.waitForLine(QStringLiteral("^pelto: first frame of /auth at "), kStartMs).isEmpty())
        return failedStep("start: the sign-in page was not shown");
    return signUp(pelto, email, password) && fillInFocusProfile(pelto, name) &&
           giveAgentConsent(pelto) && startFromPlan(pelto);
}

// The ids of the shown windows whose name matches `pattern` (a regular expression); none when
// the X server could not be asked.
inline std::optional<QStringList> shownWindowIds(const QString &pattern) {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), pattern});
    if (!search.waitForFinished(kStepMs))
        return std::nullopt;
    return QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The names and sizes of the windows the X server shows, for a failure's message.
inline QString shownWindows() {
    const std::optional<QStringList> ids = shownWindowIds(QStringLiteral("."));
    if (!ids)
        return QStringLiteral("(unknown)");
    QStringList shown;
    for (const QString &id : *ids) {
        QProcess name;
        name.start(QStringLiteral("xdotool"),
                   {QStringLiteral("getwindowname"), id, QStringLiteral("getwindowgeometry"), id});
        if (name.waitForFinished(kStepMs))
            shown << QString::fromUtf8(name.readAllStandardOutput()).simplified();
    }
    return shown.join(QStringLiteral("; "));
}

// The call stacks of the threads of process `pid`, through gdb where it is installed; for a
// failure's message.
inline QString threadStacks(qint64 pid) {
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"),
              {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"),
               QStringLiteral("-ex"), QStringLiteral("thread apply all bt 20")});
    if (!gdb.waitForFinished(kStepMs))
        return QStringLiteral("(gdb did not answer)");
    if (gdb.exitStatus() != QProcess::NormalExit || gdb.error() == QProcess::FailedToStart)
        return QStringLiteral("(no gdb)");
    return QString::fromUtf8(gdb.readAllStandardOutput());
}

// The id of the host's main window: the largest shown window titled "Pelto" (the popover, where
// it is a window of its own, has the same title). Empty when none is shown.
inline QString mainWindowId() {
    const std::optional<QStringList> ids = shownWindowIds(QStringLiteral("^Pelto$"));
    if (!ids)
        return {};
    QString largest;
    qint64 largestArea = -1;
    for (const QString &id : *ids) {
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"),
                       {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        if (!geometry.waitForFinished(kStepMs))
            continue;
        static const QRegularExpression size(QStringLiteral("WIDTH=(\\d+)\\s+HEIGHT=(\\d+)"));
        const auto match = size.match(QString::fromLatin1(geometry.readAllStandardOutput()));
        const qint64 area =
            match.hasMatch() ? match.captured(1).toLongLong() * match.captured(2).toLongLong() : 0;
        if (area > largestArea) {
            largest = id;
            largestArea = area;
        }
    }
    return largest;
}

// Closes the host's main window as a user does: the window manager's close shortcut on it, which
// ends the run where there is no tray. True once the process has ended, within `ms` of the
// close; false (saying where its threads are) when it still runs.
inline bool closeAndWaitForEnd(PeltoProcess &pelto, int ms = kStepMs) {
    // The shortcut belongs to the window manager, so it goes through the X server's input
    // (XTEST) to the active window, not as an event sent to the window itself.
    const auto closeMainWindow = [] {
        const QString window = mainWindowId();
        if (window.isEmpty()) {
            qWarning("quit: no main window is shown");
            return false;
        }
        if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}) ||
            !xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")})) {
            qWarning("quit: the main window could not be closed");
            return false;
        }
        return true;
    };
    if (!closeMainWindow())
        return false;
    // A shortcut the window manager did not pass on leaves the window shown: the user presses
    // it again. A window gone with Pelto still running is a run that does not end.
    const auto ended = [&pelto](int ms) {
        return pelto.process().state() == QProcess::NotRunning ||
               pelto.process().waitForFinished(ms);
    };
    if (!ended(kStepMs / 3) && !mainWindowId().isEmpty()) {
        qWarning("quit: the main window is still shown; closing it again");
        if (!closeMainWindow())
            return false;
    }
    if (!ended(ms)) {
        qWarning("quit: pelto still runs after its main window was closed; shown windows: %s\n"
                 "its last lines:\n%s\nwhere its threads are:\n%s",
                 qPrintable(shownWindows()), qPrintable(pelto.recentOutput()),
                 qPrintable(threadStacks(pelto.process().processId())));
        return false;
    }
    return true;
}

// Quits the host as a user does (see closeAndWaitForEnd()); true when the run ended by itself
// with status 0. A teardown that hangs is ended by the host's watchdog with status 70, which
// fails here with the watchdog's report of the threads. The preferences are written on the way
// out.
inline bool quit(PeltoProcess &pelto) {
    if (!closeAndWaitForEnd(pelto))
        return false;
    if (pelto.process().exitStatus() != QProcess::NormalExit || pelto.process().exitCode() != 0)
        qWarning("pelto ended with status %d: %s", pelto.process().exitCode(),
                 qPrintable(pelto.errors().right(20000)));
    return pelto.process().exitStatus() == QProcess::NormalExit && pelto.process().exitCode() == 0;
}

} // namespace pelto::testing
