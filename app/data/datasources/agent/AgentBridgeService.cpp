#include "data/datasources/agent/AgentBridgeService.h"

#include "core/async/DetachedTask.h"
#include "core/platform/Clock.h"
#include "core/platform/LogLine.h"
#include "core/platform/process/AutoServiceManager.h"
#include "core/platform/process/ProcessCommandRunner.h"
#include "core/platform/process/SystemdServiceManager.h"
#include "data/datasources/agent/AgentBacklog.h"
#include "paths/Paths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#ifndef PELTO_AGENT_DEV_SEARCH
#define PELTO_AGENT_DEV_SEARCH 0
#endif

namespace pelto::data {

using platform::CommandResult;
using platform::ServiceDefinition;
using platform::SystemdServiceManager;

namespace {

// Development builds of the agent, relative to a folder above the App: the build trees of the
// two presets.
const QStringList kDevelopmentBuildDirs = {QStringLiteral("build/debug/bin"),
                                           QStringLiteral("build/release/bin")};
constexpr int kDevelopmentSearchDepth = 10;

// A file we would run as the agent: an executable regular file that no one but its owner can
// change. A development build found by searching must also belong to the user, since any
// folder above the App could hold a planted copy.
bool acceptableAgent(const QString &path, bool requireOwnedByUser) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (info.st_mode & S_IXUSR) == 0) {
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return false;
    }
    return !requireOwnedByUser || info.st_uid == ::geteuid();
}

QString thisLibraryDir() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&thisLibraryDir), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalPath();
}

QStringList defaultSearchDirs() {
    QStringList dirs;
    if (QCoreApplication::instance() != nullptr) {
        const QString appDir =
            QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
        if (!appDir.isEmpty()) {
            dirs.append(appDir);
        }
    }
    const QString libraryDir = thisLibraryDir();
    if (!libraryDir.isEmpty() && !dirs.contains(libraryDir)) {
        dirs.append(libraryDir);
    }
    return dirs;
}

// Counts an installation as under way for as long as it lives, unless the service went first.
class Installing {
public:
    Installing(AgentBridgeService *bridge, int &count)
        : m_bridge(bridge)
        , m_count(count) {
        ++m_count;
    }
    ~Installing() {
        if (m_bridge)
            --m_count;
    }
    Installing(const Installing &) = delete;
    Installing &operator=(const Installing &) = delete;

private:
    QPointer<AgentBridgeService> m_bridge;
    int &m_count;
};

void makeFolder(const QString &path) {
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir()) {
        throw std::runtime_error("Cannot create folder " + path.toStdString());
    }
}

} // namespace

AgentBridgeService::AgentBridgeService(QObject *parent)
    : AgentBridgeService(Dependencies{}, parent) {}

AgentBridgeService::AgentBridgeService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_clock(dependencies.clock != nullptr ? dependencies.clock : platform::Clock::system())
    , m_services(dependencies.services)
    , m_agentSearchDirs(dependencies.agentSearchDirs.isEmpty() ? defaultSearchDirs()
                                                               : dependencies.agentSearchDirs)
    , m_developmentSearch(dependencies.developmentSearch.value_or(PELTO_AGENT_DEV_SEARCH != 0))
    , m_backlog(std::make_shared<AgentBacklog>()) {
    if (!dependencies.databasePath.isEmpty()) {
        m_cachedDbPath = dependencies.databasePath;
    }
    if (m_services == nullptr) {
        m_ownServices = std::make_unique<platform::AutoServiceManager>(
            *platform::ProcessCommandRunner::shared(), *m_clock);
        m_services = m_ownServices.get();
    }
}

AgentBridgeService::~AgentBridgeService() = default;

QCoro::Task<bool> AgentBridgeService::enableAgent() {
    const QString flag = QString::fromStdString(paths::agentEnabledFlagPath());
    makeFolder(QFileInfo(flag).absolutePath());
    if (!QFileInfo::exists(flag)) {
        QFile file(flag);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !QFileInfo::exists(flag)) {
            throw std::runtime_error("Cannot create " + flag.toStdString() + ": " +
                                     file.errorString().toStdString());
        }
    }
    QPointer<AgentBridgeService> self(this);
    const bool installed = co_await installAgent();
    if (self && installed)
        co_await superviseAgent();
    co_return installed;
}

QCoro::Task<void> AgentBridgeService::ensureRunning() {
    if (!QFileInfo::exists(QString::fromStdString(paths::agentEnabledFlagPath()))) {
        logLine(QStringLiteral("AgentBridge: Agent not enabled by user — skipping"));
        co_return;
    }
    QPointer<AgentBridgeService> self(this);
    const bool running = co_await isAgentRunning();
    if (!self) {
        co_return;
    }
    bool installed = false;
    if (running) {
        logLine(QStringLiteral("AgentBridge: Agent already running"));
    } else {
        logLine(QStringLiteral("AgentBridge: Agent not running — installing"));
        installed = co_await installAgent();
        if (!self) {
            co_return;
        }
    }
    if (running || installed) {
        co_await superviseAgent();
        if (!self) {
            co_return;
        }
    }
    co_await cleanupSensitiveTitles();
}

QCoro::Task<void> AgentBridgeService::superviseAgent() {
    if (m_supervising) {
        co_return;
    }
    m_supervising = true;
    QPointer<AgentBridgeService> self(this);
    const bool restartsItself = co_await m_services->restartsAfterFailure();
    if (!self || restartsItself) {
        co_return;
    }
    m_startedAt = clock().monotonic();
    m_restartTimer = clock().createTimer();
    connect(m_restartTimer.get(), &platform::Timer::timeout, this, [this] {
        async::startDetached(restartAgent(), QStringLiteral("AgentBridge: Restart failed"));
    });
    m_checkTimer = clock().createTimer();
    connect(m_checkTimer.get(), &platform::Timer::timeout, this, [this] {
        async::startDetached(checkAgent(), QStringLiteral("AgentBridge: Agent check failed"));
    });
    m_checkTimer->start(kAgentCheckInterval, true);
}

QCoro::Task<void> AgentBridgeService::checkAgent() {
    if (m_checking || m_installing > 0 || m_restartTimer->isActive()) {
        co_return;
    }
    m_checking = true;
    QPointer<AgentBridgeService> self(this);
    const bool running = co_await isAgentRunning();
    // Stopped on purpose (by the user, at logout): like the service manager, the App leaves it
    // stopped; its next start, or the next start of tracking, starts it again.
    bool stopped = false;
    if (!running && self) {
        stopped = co_await m_services->endedSuccessfully();
    }
    if (!self) {
        co_return;
    }
    m_checking = false;
    // An installation that began meanwhile replaces the agent; the next check sees the result.
    if (m_installing > 0 || m_restartTimer->isActive()) {
        co_return;
    }
    if (running) {
        m_reportedStop = false;
        // A start that lasted earns the next failure the shortest delay again.
        if (clock().monotonic() - m_startedAt >= kSteadyRun) {
            m_restartDelay = kFirstRestartDelay;
        }
        co_return;
    }
    if (stopped) {
        if (!m_reportedStop) {
            logLine(QStringLiteral("AgentBridge: Agent was stopped — not starting it again"));
            m_reportedStop = true;
        }
        co_return;
    }
    logLine(QStringLiteral("AgentBridge: Agent ended unexpectedly — starting it again in %1 s")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(m_restartDelay).count()));
    m_restartTimer->start(m_restartDelay, false);
}

QCoro::Task<void> AgentBridgeService::restartAgent() {
    QPointer<AgentBridgeService> self(this);
    // Started meanwhile by someone else (the start of tracking, onboarding): nothing to do.
    const bool running = co_await isAgentRunning();
    if (!self || running || m_installing > 0) {
        co_return;
    }
    m_restartDelay = std::min<std::chrono::milliseconds>(m_restartDelay * 2, kMaxRestartDelay);
    m_startedAt = clock().monotonic();
    co_await installAgent();
}

QCoro::Task<bool> AgentBridgeService::isAgentRunning() {
    const bool loaded = co_await m_services->isLoaded(sessionDefinition(QString()));
    co_return loaded;
}

QCoro::Task<bool> AgentBridgeService::installAgent() {
    const std::optional<QString> binary = resolveAgentBinaryPath();
    if (!binary) {
        logLine(QStringLiteral("AgentBridge: Agent binary not found — skipping install"));
        co_return false;
    }
    QPointer<AgentBridgeService> self(this);
    const Installing installing(this, m_installing);
    const ServiceDefinition definition = sessionDefinition(*binary);
    const QString unitPath = co_await m_services->definitionPath();
    if (!self) {
        co_return false;
    }

    try {
        const std::optional<QString> unit = generateServiceUnit(definition);
        if (!unit) {
            throw std::runtime_error(
                "the agent's path or environment cannot be written into a service unit");
        }
        makeFolder(QFileInfo(unitPath).absolutePath());
        // The service manager appends the agent's output to the log but does not create its
        // folder, and neither does the agent.
        makeFolder(QFileInfo(definition.logPath).absolutePath());

        QSaveFile file(unitPath);
        const QByteArray text = unit->toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            throw std::runtime_error("Cannot write " + unitPath.toStdString() + ": " +
                                     file.errorString().toStdString());
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("AgentBridge: Install failed: ") + QString::fromUtf8(error.what()));
        co_return false;
    }
    logLine(QStringLiteral("AgentBridge: Plist written to ") + unitPath);

    const CommandResult unloaded = co_await m_services->unload();
    if (!self) {
        co_return false;
    }
    if (!unloaded.started) {
        logLine(QStringLiteral("AgentBridge: Install failed: ") + unloaded.error);
        co_return false;
    }

    const CommandResult loaded = co_await m_services->load(definition);
    if (!self) {
        co_return false;
    }
    if (!loaded.started) {
        logLine(QStringLiteral("AgentBridge: Install failed: ") + loaded.error);
        co_return false;
    }
    if (!loaded.succeeded()) {
        const QString reason = loaded.timedOut ? loaded.error : loaded.standardError;
        logLine(QStringLiteral("AgentBridge: launchctl load failed: ") + reason);
        co_return false;
    }
    logLine(QStringLiteral("AgentBridge: Agent installed and loaded"));
    co_return true;
}

std::optional<QString> AgentBridgeService::resolveAgentBinaryPath() const {
    return findAgentExecutable(m_agentSearchDirs, m_developmentSearch);
}

std::optional<QString> AgentBridgeService::findAgentExecutable(const QStringList &besideDirs,
                                                               bool developmentSearch) {
    const QString fileName = QLatin1String(kAgentFileName);
    for (const QString &dir : besideDirs) {
        const QString candidate = QDir(dir).filePath(fileName);
        if (acceptableAgent(candidate, false)) {
            return QFileInfo(candidate).canonicalFilePath();
        }
    }
    if (!developmentSearch || besideDirs.isEmpty()) {
        return std::nullopt;
    }
    QDir folder(QFileInfo(besideDirs.first()).canonicalFilePath());
    if (folder.path().isEmpty()) {
        return std::nullopt;
    }
    for (int step = 0; step < kDevelopmentSearchDepth; ++step) {
        for (const QString &buildDir : kDevelopmentBuildDirs) {
            const QString candidate = folder.filePath(buildDir + QLatin1Char('/') + fileName);
            if (acceptableAgent(candidate, true)) {
                return QFileInfo(candidate).canonicalFilePath();
            }
        }
        if (!folder.cdUp()) {
            break;
        }
    }
    return std::nullopt;
}

ServiceDefinition AgentBridgeService::sessionDefinition(const QString &executable) {
    ServiceDefinition definition;
    definition.executable = executable;
    definition.logPath = QString::fromStdString(paths::agentLogPath());
    // The agent resolves its folders as the App does, from these; handing over the App's values
    // makes both sides use the same files whatever the service manager's own environment is.
    definition.environment = {
        {QStringLiteral("HOME"), QString::fromStdString(paths::homeDir())},
        {QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(paths::dataHome())},
        {QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(paths::stateHome())},
    };
    for (const char *name : {"DISPLAY", "XAUTHORITY"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) {
            definition.environment.append({QLatin1String(name), value});
        }
    }
    return definition;
}

std::optional<QString>
AgentBridgeService::generateServiceUnit(const ServiceDefinition &definition) {
    const std::optional<QString> exec = SystemdServiceManager::quoteExecWord(definition.executable);
    const std::optional<QString> logPath = SystemdServiceManager::escapePath(definition.logPath);
    if (!exec || !logPath) {
        return std::nullopt;
    }
    QString unit;
    unit += QStringLiteral("[Unit]\n");
    unit += QStringLiteral("Description=Pelto activity agent\n");
    unit += QStringLiteral("\n");
    unit += QStringLiteral("[Service]\n");
    unit += QStringLiteral("Type=simple\n");
    unit += QStringLiteral("ExecStart=") + *exec + QLatin1Char('\n');
    // Like a job kept alive only after an unsuccessful exit: status 0 is a wanted stop.
    unit += QStringLiteral("Restart=on-failure\n");
    unit += QStringLiteral("RestartSec=10\n");
    unit += QStringLiteral("StandardOutput=append:") + *logPath + QLatin1Char('\n');
    unit += QStringLiteral("StandardError=append:") + *logPath + QLatin1Char('\n');
    unit += QStringLiteral("Nice=10\n");
    unit += QStringLiteral("IOSchedulingClass=idle\n");
    unit += QStringLiteral("CPUSchedulingPolicy=batch\n");
    for (const auto &[name, value] : definition.environment) {
        const std::optional<QString> assignment =
            SystemdServiceManager::quoteEnvironment(name, value);
        if (!assignment) {
            return std::nullopt;
        }
        unit += QStringLiteral("Environment=") + *assignment + QLatin1Char('\n');
    }
    unit += QStringLiteral("\n");
    unit += QStringLiteral("[Install]\n");
    unit += QStringLiteral("WantedBy=default.target\n");
    return unit;
}

QString AgentBridgeService::agentDbPath() {
    if (!m_cachedDbPath) {
        m_cachedDbPath = QString::fromStdString(paths::agentDbPath());
    }
    return *m_cachedDbPath;
}

} // namespace pelto::data
