// Installing and checking the agent through a service manager, with commands answered by a fake
// runner: which commands run in which order, the unit written, and every failure branch.
#include "BridgeTestSupport.h"

#include "core/platform/Clock.h"
#include "core/platform/process/FakeCommandRunner.h"
#include "core/platform/process/FallbackServiceManager.h"
#include "core/platform/process/SystemdServiceManager.h"
#include "data/datasources/agent/AgentBridgeService.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <unistd.h>

using namespace pelto;
using platform::CommandResult;
using platform::FakeCommandRunner;
using testing::IsolatedHome;
using testing::LogCapture;

namespace {

const QString kUnit = QStringLiteral("org.quillfen.pelto.agent.service");

CommandResult exited(int code, const QString &out = {}, const QString &err = {}) {
    CommandResult result;
    result.started = true;
    result.exitCode = code;
    result.standardOutput = out;
    result.standardError = err;
    return result;
}

QStringList systemctl(const QString &arguments) {
    return (QStringLiteral("systemctl --user ") + arguments).split(QLatin1Char(' '));
}

// QCoro::waitFor never returns when the awaited task throws, so the error is caught in here.
QCoro::Task<QString> enableAgentError(data::AgentBridgeService *service) {
    try {
        co_await service->enableAgent();
    } catch (const std::runtime_error &error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}

QString readFile(const QString &path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

class AgentInstallTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<IsolatedHome> m_home;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<FakeCommandRunner> m_runner;
    std::unique_ptr<platform::SystemdServiceManager> m_systemd;
    QString m_agentDir;
    QString m_agent;

    std::unique_ptr<data::AgentBridgeService> bridge(platform::ServiceManager *services,
                                                     QStringList searchDirs = {}) {
        data::AgentBridgeService::Dependencies deps;
        deps.services = services;
        deps.agentSearchDirs = searchDirs.isEmpty() ? QStringList{m_agentDir} : searchDirs;
        deps.developmentSearch = false;
        return std::make_unique<data::AgentBridgeService>(deps);
    }

    QString unitPath() const {
        return m_home->configHome() + QStringLiteral("/systemd/user/") + kUnit;
    }

    QString expectedUnit(const QString &display) const {
        QString environment = QStringLiteral("Environment=\"HOME=%1\"\n"
                                             "Environment=\"XDG_DATA_HOME=%2\"\n"
                                             "Environment=\"XDG_STATE_HOME=%3\"\n")
                                  .arg(m_home->home(), m_home->dataHome(), m_home->stateHome());
        if (!display.isEmpty()) {
            environment += QStringLiteral("Environment=\"DISPLAY=%1\"\n").arg(display);
        }
        const QString log = m_home->stateHome() + QStringLiteral("/pelto/pelto-agent.log");
        return QStringLiteral("[Unit]\n"
                              "Description=Pelto activity agent\n"
                              "\n"
                              "[Service]\n"
                              "Type=simple\n"
                              "ExecStart=\"%1\"\n"
                              "Restart=on-failure\n"
                              "RestartSec=10\n"
                              "StandardOutput=append:%2\n"
                              "StandardError=append:%2\n"
                              "Nice=10\n"
                              "IOSchedulingClass=idle\n"
                              "CPUSchedulingPolicy=batch\n")
                   .arg(m_agent, log) +
               environment + QStringLiteral("\n[Install]\nWantedBy=default.target\n");
    }

    void giveConsent() {
        QDir().mkpath(m_home->dataHome() + QStringLiteral("/pelto"));
        QFile flag(m_home->dataHome() + QStringLiteral("/pelto/.agent_enabled"));
        QVERIFY(flag.open(QIODevice::WriteOnly));
    }

    void listAsLoaded(const QString &display) {
        m_runner->respond(systemctl(QStringLiteral("list-units")),
                          exited(0, QStringLiteral("org.quillfen.pelto.agent.service loaded "
                                                   "active running Pelto activity agent\n")));
        m_runner->respond(systemctl(QStringLiteral("show")),
                          exited(0, QStringLiteral("HOME=/h DISPLAY=%1\n").arg(display)));
    }

private slots:
    void init() {
        m_home = std::make_unique<IsolatedHome>();
        m_log = std::make_unique<LogCapture>();
        m_runner = std::make_unique<FakeCommandRunner>();
        m_systemd = std::make_unique<platform::SystemdServiceManager>(*m_runner);
        m_agentDir = m_home->root() + QStringLiteral("/bin");
        m_agent = testing::makeFakeAgent(m_agentDir);
        qputenv("DISPLAY", ":7");
        qunsetenv("XAUTHORITY");
    }

    void cleanup() {
        m_systemd.reset();
        m_runner.reset();
        m_log.reset();
        m_home.reset();
    }

    void withoutConsentNothingRuns() {
        auto service = bridge(m_systemd.get());
        QCoro::waitFor(service->ensureRunning());
        QCOMPARE(m_log->lines(),
                 QStringList{QStringLiteral("AgentBridge: Agent not enabled by user — skipping")});
        QVERIFY(m_runner->commandLines().isEmpty());
        QVERIFY(!QFileInfo::exists(unitPath()));
    }

    void aListedAgentIsLeftAlone() {
        giveConsent();
        listAsLoaded(QStringLiteral(":7"));
        auto service = bridge(m_systemd.get());
        QCoro::waitFor(service->ensureRunning());
        QCOMPARE(
            m_runner->commandLines(),
            (QStringList{QStringLiteral("systemctl --user list-units --all --no-legend --plain"),
                         QStringLiteral("systemctl --user show --property=Environment "
                                        "--value ") +
                             kUnit}));
        QCOMPARE(m_log->lines(), QStringList{QStringLiteral("AgentBridge: Agent already running")});
        QVERIFY(!QFileInfo::exists(unitPath()));
    }

    void enableRecordsConsentWritesTheUnitAndLoadsIt() {
        auto service = bridge(m_systemd.get());
        QVERIFY(!QFileInfo::exists(m_home->stateHome()));
        QVERIFY(QCoro::waitFor(service->enableAgent()));

        QVERIFY(QFileInfo::exists(m_home->dataHome() + QStringLiteral("/pelto/.agent_enabled")));
        QCOMPARE(m_runner->commandLines(),
                 (QStringList{QStringLiteral("systemctl --user disable --now ") + kUnit,
                              QStringLiteral("systemctl --user daemon-reload"),
                              QStringLiteral("systemctl --user enable --now ") + kUnit}));
        QCOMPARE(readFile(unitPath()), expectedUnit(QStringLiteral(":7")));
        // The service manager appends to the log but does not create its folder.
        QVERIFY(QFileInfo(m_home->stateHome() + QStringLiteral("/pelto")).isDir());
        QCOMPARE(m_log->lines(),
                 (QStringList{QStringLiteral("AgentBridge: Plist written to ") + unitPath(),
                              QStringLiteral("AgentBridge: Agent installed and loaded")}));
    }

    void enablingAgainKeepsTheMarkerAndReinstalls() {
        giveConsent();
        const QString flag = m_home->dataHome() + QStringLiteral("/pelto/.agent_enabled");
        {
            QFile file(flag);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        auto service = bridge(m_systemd.get());
        QVERIFY(QCoro::waitFor(service->enableAgent()));
        QVERIFY(QCoro::waitFor(service->enableAgent()));
        QCOMPARE(readFile(flag), QStringLiteral("kept"));
        QCOMPARE(m_runner->commandLines().count(QStringLiteral("systemctl --user daemon-reload")),
                 2);
    }

    void consentThatCannotBeRecordedReachesTheCaller() {
        // A file where the agent's folder must be.
        QDir().mkpath(m_home->dataHome());
        QFile blocker(m_home->dataHome() + QStringLiteral("/pelto"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto service = bridge(m_systemd.get());
        QVERIFY(!QCoro::waitFor(enableAgentError(service.get())).isEmpty());
        QVERIFY(m_runner->commandLines().isEmpty());
    }

    void listing_data() {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<bool>("running");

        const QString loaded = QStringLiteral(
            "org.quillfen.pelto.agent.service loaded active running Pelto activity agent\n");
        QTest::addRow("loaded, same display")
            << loaded << QStringLiteral("HOME=/h \"DISPLAY=:7\"") << true;
        QTest::addRow("unit among others, marked")
            << QStringLiteral("x.service loaded active running X\n● "
                              "org.quillfen.pelto.agent.service loaded activating auto-restart "
                              "Pelto\n")
            << QStringLiteral("DISPLAY=:7") << true;
        // Loaded but running no agent: systemd will not start it again by itself.
        QTest::addRow("failed past its restart limit")
            << QStringLiteral("● org.quillfen.pelto.agent.service loaded failed failed Pelto\n")
            << QStringLiteral("DISPLAY=:7") << false;
        QTest::addRow("stopped by the user")
            << QStringLiteral("org.quillfen.pelto.agent.service loaded inactive dead Pelto\n")
            << QStringLiteral("DISPLAY=:7") << false;
        QTest::addRow("not found")
            << QStringLiteral("org.quillfen.pelto.agent.service not-found inactive dead "
                              "org.quillfen.pelto.agent.service\n")
            << QStringLiteral("DISPLAY=:7") << false;
        QTest::addRow("not listed") << QStringLiteral("dbus.service loaded active running D-Bus\n")
                                    << QStringLiteral("DISPLAY=:7") << false;
        QTest::addRow("stale display") << loaded << QStringLiteral("HOME=/h DISPLAY=:3") << false;
        QTest::addRow("display missing") << loaded << QStringLiteral("HOME=/h") << false;
        QTest::addRow("stale xauthority")
            << loaded << QStringLiteral("DISPLAY=:7 XAUTHORITY=/run/old/xauth") << false;
    }

    void listing() {
        QFETCH(QString, listed);
        QFETCH(QString, environment);
        QFETCH(bool, running);
        m_runner->respond(systemctl(QStringLiteral("list-units")), exited(0, listed));
        m_runner->respond(systemctl(QStringLiteral("show")), exited(0, environment));
        auto service = bridge(m_systemd.get());
        QCOMPARE(QCoro::waitFor(service->isAgentRunning()), running);
    }

    void listingThatCannotRunCountsAsNotRunning() {
        m_runner->failToStart({QStringLiteral("systemctl")}, QStringLiteral("No such file"));
        auto service = bridge(m_systemd.get());
        QVERIFY(!QCoro::waitFor(service->isAgentRunning()));
    }

    void aStaleDisplayIsReinstalledWithTheAppsDisplay() {
        giveConsent();
        listAsLoaded(QStringLiteral(":3"));
        auto service = bridge(m_systemd.get());
        QCoro::waitFor(service->ensureRunning());
        QCOMPARE(m_log->lines().value(0),
                 QStringLiteral("AgentBridge: Agent not running — installing"));
        QVERIFY(m_runner->commandLines().contains(QStringLiteral("systemctl --user enable --now ") +
                                                  kUnit));
        QCOMPARE(readFile(unitPath()), expectedUnit(QStringLiteral(":7")));
        QCOMPARE(m_log->lines().last(), QStringLiteral("AgentBridge: Agent installed and loaded"));
    }

    void installFailures_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QStringList>("commands");

        const QString disable = QStringLiteral("systemctl --user disable --now ") + kUnit;
        const QString reload = QStringLiteral("systemctl --user daemon-reload");
        const QString enable = QStringLiteral("systemctl --user enable --now ") + kUnit;
        QTest::addRow("no agent executable")
            << "no-agent"
            << "AgentBridge: Agent binary not found — skipping install" << QStringList{};
        QTest::addRow("enable fails")
            << "enable-fails"
            << "AgentBridge: launchctl load failed: Failed to enable: boom\n"
            << QStringList{disable, reload, enable};
        QTest::addRow("reload fails")
            << "reload-fails"
            << "AgentBridge: launchctl load failed: Failed to connect to bus"
            << QStringList{disable, reload};
        QTest::addRow("enable times out") << "enable-times-out"
                                          << "AgentBridge: launchctl load failed: systemctl hung"
                                          << QStringList{disable, reload, enable};
        QTest::addRow("systemctl missing")
            << "no-systemctl"
            << "AgentBridge: Install failed: execvp: No such file or directory"
            << QStringList{disable};
        QTest::addRow("log folder blocked by a file")
            << "log-folder-blocked"
            << "AgentBridge: Install failed: Cannot create folder %STATE%/pelto" << QStringList{};
        QTest::addRow("unit folder blocked by a file")
            << "unit-folder-blocked"
            << "AgentBridge: Install failed: Cannot create folder %CONFIG%/systemd/user"
            << QStringList{};
    }

    void installFailures() {
        QFETCH(QString, fault);
        QFETCH(QString, logLine);
        QFETCH(QStringList, commands);

        QStringList searchDirs{m_agentDir};
        if (fault == QLatin1String("no-agent")) {
            searchDirs = {m_home->root() + QStringLiteral("/empty")};
        } else if (fault == QLatin1String("enable-fails")) {
            m_runner->respond(systemctl(QStringLiteral("enable")),
                              exited(1, {}, QStringLiteral("Failed to enable: boom\n")));
        } else if (fault == QLatin1String("reload-fails")) {
            m_runner->respond(systemctl(QStringLiteral("daemon-reload")),
                              exited(1, {}, QStringLiteral("Failed to connect to bus")));
        } else if (fault == QLatin1String("enable-times-out")) {
            CommandResult hung;
            hung.started = true;
            hung.timedOut = true;
            hung.error = QStringLiteral("systemctl hung");
            m_runner->respond(systemctl(QStringLiteral("enable")), hung);
        } else if (fault == QLatin1String("no-systemctl")) {
            m_runner->failToStart({QStringLiteral("systemctl")},
                                  QStringLiteral("execvp: No such file or directory"));
        } else if (fault == QLatin1String("log-folder-blocked")) {
            QDir().mkpath(m_home->stateHome());
            QFile blocker(m_home->stateHome() + QStringLiteral("/pelto"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (fault == QLatin1String("unit-folder-blocked")) {
            QDir().mkpath(m_home->configHome());
            QFile blocker(m_home->configHome() + QStringLiteral("/systemd"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        logLine.replace(QStringLiteral("%STATE%"), m_home->stateHome());
        logLine.replace(QStringLiteral("%CONFIG%"), m_home->configHome());

        auto service = bridge(m_systemd.get(), searchDirs);
        QVERIFY(!QCoro::waitFor(service->installAgent()));
        QCOMPARE(m_runner->commandLines(), commands);
        QCOMPARE(m_log->lines().last(), logLine);
        QVERIFY(
            !m_log->lines().contains(QStringLiteral("AgentBridge: Agent installed and loaded")));
    }

    void unitEscaping_data() {
        QTest::addColumn<QString>("agentDir");
        QTest::addColumn<QString>("execStart");

        QTest::addRow("blank") << "my tools"
                               << "ExecStart=\"%ROOT%/my tools/PeltoAgent\"";
        QTest::addRow("percent and dollar") << "100%$HOME"
                                            << "ExecStart=\"%ROOT%/100%%$$HOME/PeltoAgent\"";
        QTest::addRow("quote and backslash") << "a\"b\\c"
                                             << "ExecStart=\"%ROOT%/a\\\"b\\\\c/PeltoAgent\"";
    }

    void unitEscaping() {
        QFETCH(QString, agentDir);
        QFETCH(QString, execStart);
        const QString dir = m_home->root() + QLatin1Char('/') + agentDir;
        testing::makeFakeAgent(dir);
        auto service = bridge(m_systemd.get(), {dir});
        QVERIFY(QCoro::waitFor(service->installAgent()));
        const QStringList lines = readFile(unitPath()).split(QLatin1Char('\n'));
        QVERIFY(lines.contains(execStart.replace(QStringLiteral("%ROOT%"), m_home->root())));
    }

    void valuesAUnitCannotHoldFailTheInstall() {
        qputenv("DISPLAY", ":7\nExecStartPre=/bin/evil");
        auto service = bridge(m_systemd.get());
        QVERIFY(!QCoro::waitFor(service->installAgent()));
        QVERIFY(!QFileInfo::exists(unitPath()));
        QVERIFY(m_runner->commandLines().isEmpty());
        QVERIFY(m_log->lines().last().startsWith(QStringLiteral("AgentBridge: Install failed: ")));
    }

    void fallbackStartsTheAgentDetachedAndRecordsItsPid() {
        platform::FallbackServiceManager fallback(*m_runner, *platform::Clock::system());
        auto service = bridge(&fallback);
        QVERIFY(QCoro::waitFor(service->installAgent()));

        const QString folder = m_home->dataHome() + QStringLiteral("/pelto");
        QCOMPARE(m_runner->detachedCalls().size(), 1);
        const auto call = m_runner->detachedCalls().first();
        QCOMPARE(call.program, m_agent);
        QVERIFY(call.arguments.isEmpty());
        QCOMPARE(call.outputPath, m_home->stateHome() + QStringLiteral("/pelto/pelto-agent.log"));
        QVERIFY(call.environment.contains({QStringLiteral("XDG_DATA_HOME"), m_home->dataHome()}));
        QVERIFY(call.environment.contains({QStringLiteral("DISPLAY"), QStringLiteral(":7")}));
        QCOMPARE(readFile(folder + QStringLiteral("/org.quillfen.pelto.agent.pid")),
                 QStringLiteral("4242\n") + m_agent + QLatin1Char('\n'));
        QCOMPARE(m_log->lines().first(), QStringLiteral("AgentBridge: Plist written to ") + folder +
                                             QStringLiteral("/") + kUnit);
        QCOMPARE(m_log->lines().last(), QStringLiteral("AgentBridge: Agent installed and loaded"));
        // Pid 4242 is not this agent, so nothing counts as running.
        QVERIFY(!QCoro::waitFor(service->isAgentRunning()));
    }

    void fallbackThatCannotStartTheAgent() {
        platform::FallbackServiceManager fallback(*m_runner, *platform::Clock::system());
        m_runner->setDetachedResult({std::nullopt, QStringLiteral("Permission denied")});
        auto service = bridge(&fallback);
        QVERIFY(!QCoro::waitFor(service->installAgent()));
        QCOMPARE(m_log->lines().last(),
                 QStringLiteral("AgentBridge: Install failed: Permission denied"));
    }

    void findingTheAgent_data() {
        QTest::addColumn<QStringList>("agents"); // relative to the root, with an optional ":mode"
        QTest::addColumn<QString>("hostDir");
        QTest::addColumn<bool>("developmentSearch");
        QTest::addColumn<QString>("expected");

        QTest::addRow("beside the host wins over a build tree")
            << QStringList{"app/bin", "src/build/debug/bin"} << "app/bin" << true << "app/bin";
        QTest::addRow("build tree above the host")
            << QStringList{"src/build/debug/bin"} << "src/build/bridge/bin" << true
            << "src/build/debug/bin";
        QTest::addRow("debug before release")
            << QStringList{"src/build/release/bin", "src/build/debug/bin"} << "src/x/y" << true
            << "src/build/debug/bin";
        QTest::addRow("build trees ignored outside development builds")
            << QStringList{"src/build/debug/bin"} << "src/build/bridge/bin" << false << "";
        QTest::addRow("ten folders up is the limit")
            << QStringList{"build/debug/bin"} << "1/2/3/4/5/6/7/8/9" << true << "build/debug/bin";
        QTest::addRow("eleven folders up is too far")
            << QStringList{"build/debug/bin"} << "1/2/3/4/5/6/7/8/9/10" << true << "";
        QTest::addRow("group-writable build is refused")
            << QStringList{"src/build/debug/bin:0775"} << "src/build/bridge/bin" << true << "";
        QTest::addRow("world-writable agent beside the host is refused")
            << QStringList{"app/bin:0757"} << "app/bin" << false << "";
        QTest::addRow("not executable") << QStringList{"app/bin:0644"} << "app/bin" << false << "";
    }

    void findingTheAgent() {
        QFETCH(QStringList, agents);
        QFETCH(QString, hostDir);
        QFETCH(bool, developmentSearch);
        QFETCH(QString, expected);
        const QString root = m_home->root() + QStringLiteral("/tree");
        for (const QString &agent : agents) {
            const QStringList parts = agent.split(QLatin1Char(':'));
            const int mode = parts.size() > 1 ? parts.at(1).toInt(nullptr, 8) : 0755;
            testing::makeFakeAgent(root + QLatin1Char('/') + parts.at(0), mode);
        }
        QDir().mkpath(root + QLatin1Char('/') + hostDir);
        const std::optional<QString> found = data::AgentBridgeService::findAgentExecutable(
            {root + QLatin1Char('/') + hostDir}, developmentSearch);
        if (expected.isEmpty()) {
            QCOMPARE(found, std::nullopt);
        } else {
            QCOMPARE(found, std::optional<QString>(root + QLatin1Char('/') + expected +
                                                   QStringLiteral("/PeltoAgent")));
        }
    }

    void aBuildOwnedBySomeoneElseIsRefused() {
        if (::geteuid() != 0) {
            QSKIP("changing a file's owner needs root");
        }
        const QString root = m_home->root() + QStringLiteral("/tree");
        const QString agent = testing::makeFakeAgent(root + QStringLiteral("/build/debug/bin"));
        QDir().mkpath(root + QStringLiteral("/host"));
        QVERIFY(
            data::AgentBridgeService::findAgentExecutable({root + QStringLiteral("/host")}, true));
        QCOMPARE(::chown(QFile::encodeName(agent).constData(), 65534, 65534), 0);
        QCOMPARE(
            data::AgentBridgeService::findAgentExecutable({root + QStringLiteral("/host")}, true),
            std::nullopt);
    }
};

QTEST_GUILESS_MAIN(AgentInstallTest)
#include "AgentInstallTest.moc"
