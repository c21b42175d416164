// End to end: quitting the real `pelto` host after it was used ends the run by itself, every
// time. A user signed up and onboarded (so the agent runs) starts Pelto, goes through the pages
// that start the App's worker threads (the dashboard's backend loads, the report's agent
// analyses, the wallpaper videos, the session with its database and backend writes), quits
// with the window manager's close shortcut, and Pelto must end without its watchdog: a run the
// watchdog ends exits with status 70 and says "did not end within".
//
// PELTO_QUIT_RUNS sets how many runs one test makes (3 by default); the figures of a longer
// series (`PELTO_QUIT_RUNS=20 ctest -R e2e_QuitTest`) are printed, one line a run, with how long
// each quit took.
#include "DevBackendProcess.h"
#include "PeltoProcess.h"

#include "core/platform/process/FallbackServiceManager.h"

#include <QElapsedTimer>
#include <QUuid>
#include <QtTest>

#include <signal.h>

#include <memory>

using namespace pelto;
using namespace pelto::testing;

namespace {

const QString kPassword = QStringLiteral("correct horse");

int runs() {
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("PELTO_QUIT_RUNS", &ok);
    return ok && wanted > 0 ? wanted : 3;
}

} // namespace

class QuitTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DevBackendProcess> m_backend;

    // Goes to `location` through the router, as the sidebar does, and waits for its first frame
    // in this run (false when it never came).
    static bool visit(PeltoProcess &pelto, const QString &location) {
        const QString go = QStringLiteral("Registry.router.go('%1'), 'ok'").arg(location);
        if (pelto.eval(go) != QLatin1String("ok"))
            return failedStep(qPrintable(QStringLiteral("%1 could not be opened").arg(location)));
        const QString shown = pelto.waitForLine(
            QStringLiteral("^pelto: first frame of %1 at ").arg(location), kStepMs);
        if (shown.isEmpty())
            return failedStep(qPrintable(QStringLiteral("%1 was not shown").arg(location)));
        return true;
    }

    static QString session(PeltoProcess &pelto, const QString &field) {
        return pelto.eval(QStringLiteral("Registry.deepSessionController.state.") + field);
    }

    // What a few minutes of use start: every page, a wallpaper change (a new video player) and a
    // five-minute session ended early (its rows go to pelto.db and the
    // backend, and may still be on their way when the user quits).
    static bool use(PeltoProcess &pelto, int run) {
        if (!visit(pelto, QStringLiteral("/dashboard")) ||
            !visit(pelto, QStringLiteral("/report")) || !visit(pelto, QStringLiteral("/settings")))
            return false;
        static const char *const kWallpapers[] = {"snowfall", "abstract", "none"};
        const QString select =
            QStringLiteral("Registry.settingsController.selectWallpaper('%1'), 'ok'")
                .arg(QLatin1String(kWallpapers[run % 3]));
        if (pelto.eval(select) != QLatin1String("ok"))
            return failedStep("the wallpaper could not be changed");
        // Home was shown at the start, so its first frame says nothing about this visit; the
        // session starts through its controller rather than a click into a page still changing.
        if (pelto.eval(QStringLiteral("Registry.router.go('/home'), 'ok'")) !=
                QLatin1String("ok") ||
            pelto.eval(QStringLiteral("Registry.deepSessionController.startSession(5, false), "
                                      "'ok'")) != QLatin1String("ok"))
            return failedStep("no session could be started");
        if (!QTest::qWaitFor(
                [&] { return session(pelto, QStringLiteral("isActive")) == QLatin1String("true"); },
                kStepMs))
            return failedStep("the session did not start");
        if (pelto.eval(QStringLiteral("Registry.deepSessionController.endSession(), 'ok'")) !=
            QLatin1String("ok"))
            return failedStep("the session could not be ended");
        if (!QTest::qWaitFor(
                [&] {
                    return session(pelto, QStringLiteral("isActive")) == QLatin1String("false");
                },
                kStepMs))
            return failedStep("the session did not end");
        return true;
    }

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "runs under tests/support/with-x11");
        m_backend = std::make_unique<DevBackendProcess>(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(m_backend->start());
        const QString email = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                              QStringLiteral("@example.test");
        PeltoProcess pelto(m_backend->baseUrl());
        QVERIFY(pelto.start());
        QVERIFY2(signUpAndOnboard(pelto, email, kPassword, QStringLiteral("Ana")),
                 qPrintable(pelto.output()));
        QVERIFY2(quit(pelto), qPrintable(pelto.output()));
    }

    void cleanupTestCase() {
        if (const auto agent = platform::FallbackServiceManager::runningAgent())
            ::kill(static_cast<pid_t>(agent->pid), SIGKILL);
        if (m_backend)
            m_backend->stop();
    }

    void quitAfterUseEndsTheRun() {
        const int count = runs();
        for (int run = 0; run < count; ++run) {
            PeltoProcess pelto(m_backend->baseUrl());
            QVERIFY(pelto.start());
            QVERIFY2(
                !pelto.waitForLine(QStringLiteral("^pelto: first frame of /home at "), kStartMs)
                     .isEmpty(),
                qPrintable(pelto.output()));
            QVERIFY2(use(pelto, run), qPrintable(pelto.recentOutput()));
            QElapsedTimer took;
            took.start();
            const bool ended = quit(pelto);
            qInfo("run %d of %d: the quit took %lld ms", run + 1, count,
                  static_cast<long long>(took.elapsed()));
            QVERIFY2(!pelto.errors().contains(QLatin1String("did not end within")),
                     qPrintable(pelto.errors()));
            QVERIFY2(ended, qPrintable(pelto.recentOutput()));
        }
    }
};

QTEST_MAIN(QuitTest)

#include "QuitTest.moc"
