#include "X11ActivitySource.h"
#include "AgentProcess.h"
#include "Clock.h"
#include "Logger.h"
#include "RunLoop.h"
#include "TestDisplay.h"
#include "TestXServer.h"

#include <QtTest>

#include <csignal>

namespace {

void writeDesktopFile(const QString &path, const QByteArray &content) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Notes what the source reports and ends the run loop at each report.
class Recorder : public pelto::agent::ActivitySource::Listener {
public:
    explicit Recorder(pelto::agent::RunLoop &loop)
        : m_loop(loop) {}
    void appDidActivate(const pelto::agent::RunningApp &app) override {
        events << "activate " + QString::fromStdString(app.bundleId.value_or("-"));
        m_loop.quit();
    }
    void appDidTerminate(const pelto::agent::RunningApp &app) override {
        events << "terminate " + QString::fromStdString(app.bundleId.value_or("-"));
        m_loop.quit();
    }
    void observedElementChanged(const std::optional<std::string> &title) override {
        events << "change " + QString::fromStdString(title.value_or("-"));
        m_loop.quit();
    }
    QStringList events;

private:
    pelto::agent::RunLoop &m_loop;
};

// An X11 source on its own run loop and log, reporting to a recorder while it lives.
struct SourceRig {
    QTemporaryDir dir;
    pelto::agent::Logger logger{(dir.path() + "/agent.log").toStdString()};
    pelto::agent::RunLoop loop{pelto::agent::Clock::system()};
    pelto::agent::X11ActivitySource source{loop, logger};
    Recorder recorder{loop};

    SourceRig() { source.setListener(&recorder); }
    ~SourceRig() { source.setListener(nullptr); }
};

// Runs the loop until `done` holds after a report; false when only the safety timer ended it.
template <typename Done> bool runUntil(pelto::agent::RunLoop &loop, Done done) {
    bool stalled = false;
    const auto safety = loop.timers().addRepeating(std::chrono::seconds(10), [&] {
        stalled = true;
        loop.quit();
    });
    while (!stalled && !done()) {
        loop.run();
    }
    loop.timers().cancel(safety);
    return !stalled;
}

} // namespace

// The agent end to end on a real X server with openbox: windows made and activated by this
// test, rows read from the agent's database as the App would. Waits poll with a deadline.
class X11ActivitySourceTest : public QObject {
    Q_OBJECT

private:
    TestDisplay::WindowId window(const std::optional<QByteArray> &instance,
                                 const std::optional<QByteArray> &wmClass, const QString &title) {
        const auto id = m_display->createWindow(instance, wmClass, title);
        m_windows.append(id);
        return id;
    }

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run through tests/support/with-x11");
        m_display = std::make_unique<TestDisplay>();
        QVERIFY(m_display->isOpen());
        QVERIFY(m_display->waitForWindowManager(5000));
    }

    void cleanup() {
        for (const auto id : std::as_const(m_windows)) {
            m_display->destroyWindow(id);
        }
        m_windows.clear();
    }

    // Xlib hands a request buffer to XCB on flush, and XCB reads whatever has arrived while it
    // writes; such events sit in XCB's queue where poll() cannot see them. The source must still
    // deliver them at once.
    void deliversAnEventReadWhileFlushing() {
        const auto first = window("first", "PeltoFirst", "First");
        const auto queued = window("queued", "PeltoQueued", "Queued");
        QVERIFY(m_display->activate(first));

        SourceRig rig;
        const auto front = rig.source.frontmostApplication();
        QVERIFY(front);

        // A request waits in the output buffer while an event reaches the socket, written
        // straight to the root window as a window manager would.
        QVERIFY(rig.source.addObserver(*front));
        m_display->setActiveWindowProperty(queued);
        // Without new traffic only the safety timer would wake the loop.
        QVERIFY(runUntil(rig.loop, [&] { return !rig.recorder.events.isEmpty(); }));
        QCOMPARE(rig.recorder.events, QStringList{"activate PeltoQueued"});
    }

    void skipsAWindowThatClosedBeforeItWasRead() {
        const auto first = window("first", "PeltoFirst", "First");
        const auto real = window("real", "PeltoReal", "Real");
        const auto gone = window("gone", "PeltoGone", "Gone");
        QVERIFY(m_display->activate(first));
        m_display->destroyWindow(gone);
        m_windows.removeAll(gone);

        SourceRig rig;

        // A window manager may name a window that is already gone by the time it is read.
        m_display->setActiveWindowProperty(gone);
        const auto front = rig.source.frontmostApplication();
        QVERIFY(front);
        QCOMPARE(front->bundleId, std::optional<std::string>("PeltoFirst"));
        m_display->setActiveWindowProperty(real);
        QVERIFY(runUntil(rig.loop, [&] { return !rig.recorder.events.isEmpty(); }));
        QCOMPARE(rig.recorder.events, QStringList{"activate PeltoReal"});
    }

    void reportsTheLastWindowClosingAsTermination() {
        // Somewhere for the focus to go when the application is gone.
        window("other", "PeltoOther", "Other");
        const auto firstAlpha = window("alpha", "PeltoAlpha", "Alpha 1");
        const auto secondAlpha = window("alpha", "PeltoAlpha", "Alpha 2");
        QVERIFY(m_display->activate(firstAlpha));

        SourceRig rig;
        const auto front = rig.source.frontmostApplication();
        QVERIFY(front);
        QVERIFY(rig.source.addObserver(*front));

        // The window manager hands the focus to the application's other window.
        m_display->destroyWindow(firstAlpha);
        m_windows.removeAll(firstAlpha);
        QVERIFY(runUntil(rig.loop, [&] { return !rig.recorder.events.isEmpty(); }));
        QCOMPARE(rig.recorder.events, QStringList{"change Alpha 2"});

        m_display->destroyWindow(secondAlpha);
        m_windows.removeAll(secondAlpha);
        QVERIFY(runUntil(rig.loop,
                         [&] { return rig.recorder.events.contains("terminate PeltoAlpha"); }));
        QCOMPARE(rig.recorder.events.filter("terminate"), QStringList{"terminate PeltoAlpha"});
    }

    void readsIdleTimeFromTheServer() {
        QTemporaryDir dir;
        pelto::agent::Logger logger((dir.path() + "/agent.log").toStdString());
        pelto::agent::RunLoop loop(pelto::agent::Clock::system());
        pelto::agent::X11ActivitySource source(loop, logger);
        QCOMPARE(QProcess::execute("xdotool", {"mousemove", "--sync", "17", "23"}), 0);
        const auto idle = source.secondsSinceLastInput();
        QVERIFY(idle);
        QVERIFY2(*idle >= 0.0 && *idle < 5.0, qPrintable(QString::number(*idle)));
    }

    void recordsApplicationSwitchesWithTitles() {
        const auto alpha = window("alpha", "PeltoAlpha", "Alpha — ünïcode");
        const auto beta = window("beta", "PeltoBeta", "Beta ✓ 日本語");
        QVERIFY(m_display->activate(alpha));

        AgentProcess agent;
        agent.start();
        QVERIFY(agent.waitForRowCount(1));
        QVERIFY(m_display->activate(beta));
        QVERIFY(agent.waitForRowCount(2));
        QVERIFY(m_display->activate(alpha));
        QVERIFY(agent.waitForRowCount(3));

        QCOMPARE(agent.rows(), QStringList({"appSwitch|PeltoAlpha|Alpha — ünïcode",
                                            "appSwitch|PeltoBeta|Beta ✓ 日本語",
                                            "appSwitch|PeltoAlpha|Alpha — ünïcode"}));
        QCOMPARE(agent.log().filter("appSwitch: "),
                 QStringList(
                     {"appSwitch: PeltoAlpha", "appSwitch: PeltoBeta", "appSwitch: PeltoAlpha"}));
        QCOMPARE(agent.stop(SIGTERM), 0);
    }

    void recordsTitleAndFocusChangesInTheFrontApplication() {
        const auto alpha = window("alpha", "PeltoAlpha", "Alpha");
        QVERIFY(m_display->activate(alpha));
        AgentProcess agent;
        agent.start();
        QVERIFY(agent.waitForRowCount(1));

        // One rename sets WM_NAME and _NET_WM_NAME; it is one change.
        m_display->setTitle(alpha, "Alpha — renamed ✎");
        QVERIFY(agent.waitForRowCount(2));
        // A second window of the same application takes the focus when it appears.
        const auto second = window("alpha", "PeltoAlpha", "Alpha second");
        QVERIFY(m_display->activate(second));
        QVERIFY(agent.waitForRowCount(3));
        QVERIFY(m_display->activate(alpha));
        QVERIFY(agent.waitForRowCount(4));

        QCOMPARE(agent.rows(), QStringList({"appSwitch|PeltoAlpha|Alpha",
                                            "windowChange|PeltoAlpha|Alpha — renamed ✎",
                                            "windowChange|PeltoAlpha|Alpha second",
                                            "windowChange|PeltoAlpha|Alpha — renamed ✎"}));
        QCOMPARE(agent.stop(SIGTERM), 0);
    }

    void namesApplicationsByDesktopFiles() {
        const auto alpha = window("alpha", "PeltoAlpha", "Alpha");
        QVERIFY(m_display->activate(alpha));
        AgentProcess agent;
        writeDesktopFile(agent.dataHome() + "/applications/org.example.Gamma.desktop",
                         "[Desktop Entry]\nType=Application\nName=Gamma\n"
                         "StartupWMClass=peltogamma\nExec=gamma\n");
        agent.start();
        QVERIFY(agent.waitForRowCount(1));

        const auto gamma = window("gamma", "PeltoGamma", "Gamma window");
        QVERIFY(m_display->activate(gamma));
        QVERIFY(agent.waitForRowCount(2));
        // Installed while the agent runs.
        writeDesktopFile(agent.dataHome() + "/applications/vendor/delta.desktop",
                         "[Desktop Entry]\nType=Application\nName=Delta\n");
        const auto delta = window("delta", "Vendor-Delta", "Delta window");
        QVERIFY(m_display->activate(delta));
        QVERIFY(agent.waitForRowCount(3));
        const auto anonymous = window(std::nullopt, std::nullopt, "No class");
        QVERIFY(m_display->activate(anonymous));
        QVERIFY(agent.waitForRowCount(4));

        QCOMPARE(
            agent.rows(),
            QStringList({"appSwitch|PeltoAlpha|Alpha", "appSwitch|org.example.Gamma|Gamma window",
                         "appSwitch|vendor-delta|Delta window", "appSwitch|unknown|No class"}));
        QCOMPARE(agent.stop(SIGTERM), 0);
    }

    // On a server of its own: restarting the launcher's server on its number raced the other
    // tests' servers, which may take a number the moment it is free.
    void keepsRecordingWhenTheServerRestarts() {
        TestXServer server;
        QVERIFY(server.start());
        auto display = std::make_unique<TestDisplay>(server.display());
        const auto first =
            display->createWindow(QByteArray("first"), QByteArray("PeltoFirst"), "Before");
        QVERIFY(display->activate(first));
        AgentProcess agent;
        agent.environment().insert("DISPLAY", QString::fromUtf8(server.display()));
        agent.start();
        QVERIFY(agent.waitForRowCount(1));

        QVERIFY(server.kill(SIGTERM));
        QVERIFY2(
            agent.waitForLogLine("Lost connection to X display " + server.display() +
                                 " — retrying every 5 seconds"),
            qPrintable(agent.log().join('\n') + '\n' + agent.process().readAllStandardError()));
        QVERIFY(agent.isRunning());

        QVERIFY(server.start());
        display = std::make_unique<TestDisplay>(server.display());
        QVERIFY(agent.waitForLogLine("Connected to X display " + server.display(), 15000));
        // Openbox focuses each new window as it appears.
        const auto after =
            display->createWindow(QByteArray("after"), QByteArray("PeltoAfter"), "After");
        QVERIFY(display->activate(after));
        QVERIFY(agent.waitForRowCount(2));
        const auto other =
            display->createWindow(QByteArray("other"), QByteArray("PeltoOther"), "Other");
        QVERIFY(display->activate(other));
        QVERIFY(agent.waitForRowCount(3));
        QVERIFY(display->activate(after));
        QVERIFY(agent.waitForRowCount(4));

        QCOMPARE(agent.rows(),
                 QStringList({"appSwitch|PeltoFirst|Before", "appSwitch|PeltoAfter|After",
                              "appSwitch|PeltoOther|Other", "appSwitch|PeltoAfter|After"}));
        QVERIFY(agent.isRunning());
        QCOMPARE(agent.stop(SIGTERM), 0);
    }

private:
    std::unique_ptr<TestDisplay> m_display;
    QList<TestDisplay::WindowId> m_windows;
};

QTEST_GUILESS_MAIN(X11ActivitySourceTest)
#include "X11ActivitySourceTest.moc"
