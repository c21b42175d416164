// The fallback service manager starting, detecting and stopping the real agent, with real
// processes and a fresh state folder.
#include "BridgeTestSupport.h"

#include "core/platform/Clock.h"
#include "core/platform/FakeClock.h"
#include "core/platform/process/FallbackServiceManager.h"
#include "core/platform/process/ProcessCommandRunner.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "paths/Paths.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <signal.h>

using namespace pelto;
using platform::FallbackServiceManager;
using testing::IsolatedHome;
using testing::LogCapture;

namespace {

bool alive(qint64 pid) {
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid))
        .symLinkTarget()
        .endsWith(QLatin1String("PeltoAgent"));
}

QString readFile(const QString &path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

class FallbackAgentTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<IsolatedHome> m_home;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<FallbackServiceManager> m_fallback;
    std::unique_ptr<data::AgentBridgeService> m_bridge;
    QList<qint64> m_extraAgents;

    QString agentLog() const {
        return readFile(m_home->stateHome() + QStringLiteral("/pelto/pelto-agent.log"));
    }

private slots:
    void init() {
        m_home = std::make_unique<IsolatedHome>();
        m_log = std::make_unique<LogCapture>();
        m_fallback = std::make_unique<FallbackServiceManager>(
            *platform::ProcessCommandRunner::shared(), *platform::Clock::system());
        data::AgentBridgeService::Dependencies deps;
        deps.services = m_fallback.get();
        deps.agentSearchDirs = {QFileInfo(QStringLiteral(PELTO_AGENT_EXECUTABLE)).absolutePath()};
        deps.developmentSearch = false;
        m_bridge = std::make_unique<data::AgentBridgeService>(deps);
        qputenv("DISPLAY", ":4242");
    }

    void cleanup() {
        // Never leave an agent behind, whatever the test did.
        if (const auto holder = FallbackServiceManager::runningAgent()) {
            m_extraAgents << holder->pid;
        }
        QCoro::waitFor(m_fallback->unload());
        for (const qint64 pid : std::as_const(m_extraAgents)) {
            if (alive(pid)) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
        }
        m_extraAgents.clear();
        m_bridge.reset();
        m_fallback.reset();
        m_log.reset();
        m_home.reset();
    }

    void startsDetectsAndStopsTheAgent() {
        QVERIFY(!QFileInfo::exists(m_home->stateHome()));
        QVERIFY(QCoro::waitFor(m_bridge->enableAgent()));
        const auto agent = FallbackServiceManager::runningAgent();
        QVERIFY(agent);
        QCOMPARE(agent->executable,
                 QFileInfo(QStringLiteral(PELTO_AGENT_EXECUTABLE)).canonicalFilePath());
        QVERIFY(QCoro::waitFor(m_bridge->isAgentRunning()));

        // The agent writes where the App reads: its database and its log.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_bridge->agentDbPath()), 10000);
        const QString log = m_home->stateHome() + QStringLiteral("/pelto/pelto-agent.log");
        QTRY_VERIFY_WITH_TIMEOUT(readFile(log).contains(QStringLiteral("PeltoAgent running")),
                                 10000);
        // Its standard error is appended to the same file; each line is there once all the same.
        const QStringList lines = readFile(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString starting = QStringLiteral("PeltoAgent starting (pid %1)").arg(agent->pid);
        QCOMPARE(std::count_if(lines.cbegin(), lines.cend(),
                               [&](const QString &line) { return line.endsWith(starting); }),
                 1);
        QCOMPARE(lines.filter(QStringLiteral("PeltoAgent running")).size(), 1);

        QCoro::waitFor(m_fallback->unload());
        QVERIFY(!alive(agent->pid));
        QVERIFY(!QCoro::waitFor(m_bridge->isAgentRunning()));
        QVERIFY(readFile(log).contains(QStringLiteral("Received termination signal")));
    }

    void aNewDisplayRestartsTheAgent() {
        QVERIFY(QCoro::waitFor(m_bridge->enableAgent()));
        const auto first = FallbackServiceManager::runningAgent();
        QVERIFY(first);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_bridge->agentDbPath()), 10000);

        qputenv("DISPLAY", ":4343");
        QVERIFY(!QCoro::waitFor(m_bridge->isAgentRunning()));
        m_log->clear();
        QCoro::waitFor(m_bridge->ensureRunning());
        QCOMPARE(m_log->lines().value(0),
                 QStringLiteral("AgentBridge: Agent not running — installing"));
        QVERIFY(m_log->lines().contains(QStringLiteral("AgentBridge: Agent installed and loaded")));

        const auto second = FallbackServiceManager::runningAgent();
        QVERIFY(second);
        QVERIFY(second->pid != first->pid);
        QVERIFY(!alive(first->pid));
        QVERIFY(QCoro::waitFor(m_bridge->isAgentRunning()));
        // The replacement took over the instance lock instead of finding it held.
        const QString log = m_home->stateHome() + QStringLiteral("/pelto/pelto-agent.log");
        const QString startLine = QStringLiteral("PeltoAgent starting (pid %1)").arg(second->pid);
        const auto replacementRuns = [&] {
            const QString text = readFile(log);
            const qsizetype start = text.indexOf(startLine);
            return start >= 0 && text.indexOf(QStringLiteral("PeltoAgent running"), start) > start;
        };
        QTRY_VERIFY_WITH_TIMEOUT(replacementRuns(), 10000);
        QVERIFY(!readFile(log).contains(QStringLiteral("Another PeltoAgent")));
        QVERIFY(alive(second->pid));
    }

    // An agent that ends unexpectedly is started again; nothing else would, where no service
    // manager watches it. The wait grows after each start that does not last, and is short
    // again after one that does. One stopped on purpose stays stopped.
    void startsAnAgentThatEndedAgain() {
        platform::FakeClock clock(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
        data::AgentBridgeService::Dependencies deps;
        deps.clock = &clock;
        deps.services = m_fallback.get();
        deps.agentSearchDirs = {QFileInfo(QStringLiteral(PELTO_AGENT_EXECUTABLE)).absolutePath()};
        deps.developmentSearch = false;
        data::AgentBridgeService bridge(deps);
        QVERIFY(QCoro::waitFor(bridge.enableAgent()));
        const auto started = [] { return FallbackServiceManager::runningAgent().has_value(); };
        QTRY_VERIFY_WITH_TIMEOUT(started(), 30000);

        using namespace std::chrono_literals;
        const auto check = data::AgentBridgeService::kAgentCheckInterval;
        const auto killAgent = [&] {
            const auto agent = FallbackServiceManager::runningAgent();
            QVERIFY(agent);
            ::kill(static_cast<pid_t>(agent->pid), SIGKILL);
            QTRY_VERIFY_WITH_TIMEOUT(!started(), 10000);
        };
        const auto restartsAfter = [&](std::chrono::seconds delay) {
            m_log->clear();
            clock.advance(check);
            QTRY_COMPARE_WITH_TIMEOUT(
                m_log->lines().value(0),
                QStringLiteral("AgentBridge: Agent ended unexpectedly — starting it again in "
                               "%1 s")
                    .arg(delay.count()),
                10000);
            // Not a moment early: checks meanwhile do not start it either.
            clock.advance(delay - 1s);
            QCoreApplication::processEvents();
            QVERIFY(!started());
            clock.advance(1s);
            QTRY_VERIFY_WITH_TIMEOUT(started(), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(
                m_log->lines().contains(QStringLiteral("AgentBridge: Agent installed and loaded")),
                30000);
        };

        // While it runs, the checks leave it alone.
        const qint64 firstPid = FallbackServiceManager::runningAgent()->pid;
        clock.advance(3 * check);
        QCOMPARE(FallbackServiceManager::runningAgent()->pid, firstPid);

        killAgent();
        restartsAfter(10s);
        killAgent();
        restartsAfter(20s);
        killAgent();
        restartsAfter(40s);

        // A start that lasts: the next failure waits the shortest time again.
        clock.advance(data::AgentBridgeService::kSteadyRun + check);
        QVERIFY(started());
        killAgent();
        restartsAfter(10s);
        QVERIFY(QCoro::waitFor(bridge.isAgentRunning()));

        // SIGTERM, as the user stops it or the session ends: status 0, left alone.
        const qint64 stoppedPid = FallbackServiceManager::runningAgent()->pid;
        ::kill(static_cast<pid_t>(stoppedPid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(stoppedPid), 10000);
        m_log->clear();
        clock.advance(check);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_log->lines(),
            QStringList{QStringLiteral("AgentBridge: Agent was stopped — not starting it again")},
            10000);
        clock.advance(data::AgentBridgeService::kMaxRestartDelay + check);
        QCoreApplication::processEvents();
        QVERIFY(!started());
        QCOMPARE(m_log->lines().size(), 1);
    }

    // Two installs close together: the second agent finds the lock held by the first and exits
    // at once. Tracking the pid spawned last then named a dead agent; every later check started
    // another one that exited too, while the first recorded on, untracked and unstoppable.
    void tracksTheAgentThatHoldsTheLock() {
        QDir().mkpath(m_home->stateHome() + QStringLiteral("/pelto"));
        const auto definition = data::AgentBridgeService::sessionDefinition(
            QFileInfo(QStringLiteral(PELTO_AGENT_EXECUTABLE)).canonicalFilePath());
        QVERIFY(QCoro::waitFor(m_fallback->load(definition)).succeeded());
        QTRY_VERIFY_WITH_TIMEOUT(agentLog().contains(QStringLiteral("PeltoAgent running")), 10000);
        QFile pidFile(FallbackServiceManager::pidFilePath());
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const qint64 firstPid = pidFile.readLine().trimmed().toLongLong();
        pidFile.close();
        QVERIFY(alive(firstPid));
        m_extraAgents << firstPid;

        // The second install's unload came before the first agent was known.
        QVERIFY(QCoro::waitFor(m_fallback->load(definition)).succeeded());
        QTRY_VERIFY_WITH_TIMEOUT(agentLog().contains(QStringLiteral("Another PeltoAgent holds")),
                                 10000);

        const auto holder = FallbackServiceManager::runningAgent();
        QVERIFY(holder);
        QCOMPARE(holder->pid, firstPid);
        QVERIFY(QCoro::waitFor(m_bridge->isAgentRunning()));
        QFile consent(QString::fromStdString(paths::agentEnabledFlagPath()));
        QVERIFY(consent.open(QIODevice::WriteOnly));
        consent.close();
        m_log->clear();
        QCoro::waitFor(m_bridge->ensureRunning());
        QCOMPARE(m_log->lines().value(0), QStringLiteral("AgentBridge: Agent already running"));

        QCoro::waitFor(m_fallback->unload());
        QVERIFY(!alive(firstPid));
    }

    void aStalePidIsNotTheAgent_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("otherAgent");
        QTest::addRow("in the pid file") << "pid" << false;
        QTest::addRow("in the lock file") << "lock" << false;
        // A live agent, but one that holds another home's lock, not this one.
        QTest::addRow("another home's agent in the lock file") << "lock" << true;
    }

    void aStalePidIsNotTheAgent() {
        QFETCH(QString, file);
        QFETCH(bool, otherAgent);
        qint64 pid = QCoreApplication::applicationPid();
        QTemporaryDir otherHome;
        QProcess other;
        auto stopOther = qScopeGuard([&] {
            other.kill();
            other.waitForFinished(5000);
        });
        if (otherAgent) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_DATA_HOME"), otherHome.path());
            environment.insert(QStringLiteral("XDG_STATE_HOME"), otherHome.path());
            other.setProcessEnvironment(environment);
            other.start(QStringLiteral(PELTO_AGENT_EXECUTABLE), {});
            QVERIFY(other.waitForStarted(5000));
            pid = other.processId();
            QTRY_COMPARE_WITH_TIMEOUT(
                readFile(otherHome.path() + QStringLiteral("/pelto/.agent.lock")),
                QString::number(pid) + QLatin1Char('\n'), 10000);
        }
        QDir().mkpath(m_home->dataHome() + QStringLiteral("/pelto"));
        QFile record(file == QLatin1String("lock") ? QString::fromStdString(paths::agentLockPath())
                                                   : FallbackServiceManager::pidFilePath());
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write(QByteArray::number(pid) + "\n" +
                     QFile::encodeName(
                         QFileInfo(QStringLiteral(PELTO_AGENT_EXECUTABLE)).canonicalFilePath()) +
                     "\n");
        record.close();
        QVERIFY(!FallbackServiceManager::runningAgent());
        QVERIFY(!QCoro::waitFor(m_bridge->isAgentRunning()));
        // Unloading must not signal a process that is not this home's agent.
        QCoro::waitFor(m_fallback->unload());
        QVERIFY(!QFileInfo::exists(FallbackServiceManager::pidFilePath()));
        if (otherAgent) {
            QCOMPARE(other.state(), QProcess::Running);
        }
    }
};

QTEST_GUILESS_MAIN(FallbackAgentTest)
#include "FallbackAgentTest.moc"
