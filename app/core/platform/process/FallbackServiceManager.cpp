#include "core/platform/process/FallbackServiceManager.h"

#include "core/platform/Clock.h"
#include "paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace pelto::platform {

namespace {

constexpr auto kStopTimeout = 5s;
constexpr auto kStopPollInterval = 50ms;
// An agent takes its lock within milliseconds of starting; the wait only guards against one
// that hangs before it.
constexpr auto kLockTimeout = 5s;

// The executable a live process runs, read from /proc. A process that has ended (a zombie
// included) has none.
QString executableOf(qint64 pid) {
    const QString link = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    // The kernel marks a binary that was replaced after the start; it is still the agent.
    const QString deleted = QStringLiteral(" (deleted)");
    return link.endsWith(deleted) ? link.chopped(deleted.size()) : link;
}

bool runs(qint64 pid, const QString &executable) {
    return pid > 0 && !executable.isEmpty() && executableOf(pid) == executable;
}

// The first line of a file as a pid; 0 when there is none.
qint64 pidIn(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    bool ok = false;
    const qint64 pid = file.readLine(32).trimmed().toLongLong(&ok);
    return ok ? pid : 0;
}

// The environment of a process: NUL-separated NAME=value entries.
std::optional<QString> environmentOf(qint64 pid, const QString &name) {
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray prefix = name.toUtf8() + '=';
    const QList<QByteArray> entries = file.readAll().split('\0');
    for (const QByteArray &entry : entries) {
        if (entry.startsWith(prefix)) {
            return QString::fromUtf8(entry.mid(prefix.size()));
        }
    }
    return std::nullopt;
}

// Whether `pid` holds the flock() on `path`, as the kernel lists it in /proc/locks
// ("1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"). Where that list cannot be
// read the pid is taken at its word.
bool holdsLock(qint64 pid, const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray file = QStringLiteral("%1:%2:%3")
                                .arg(major(info.st_dev), 2, 16, QLatin1Char('0'))
                                .arg(minor(info.st_dev), 2, 16, QLatin1Char('0'))
                                .arg(info.st_ino)
                                .toLatin1();
    const QByteArray holder = QByteArray::number(pid);
    for (const QByteArray &line : locks.readAll().split('\n')) {
        // Waiters are listed with "->" and hold nothing yet.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields.at(1) == "FLOCK" && fields.at(4) == holder &&
            fields.at(5) == file) {
            return true;
        }
    }
    return false;
}

} // namespace

FallbackServiceManager::FallbackServiceManager(CommandRunner &runner, Clock &clock)
    : m_runner(runner)
    , m_clock(clock) {}

QString FallbackServiceManager::pidFilePath() {
    return QString::fromStdString(paths::agentDataDir()) +
           QStringLiteral("/org.quillfen.pelto.agent.pid");
}

QCoro::Task<QString> FallbackServiceManager::definitionPath() {
    co_return QString::fromStdString(paths::agentDataDir()) +
        QStringLiteral("/org.quillfen.pelto.agent.service");
}

std::optional<FallbackServiceManager::Running> FallbackServiceManager::runningAgent() {
    const QString lockPath = QString::fromStdString(paths::agentLockPath());
    const qint64 pid = pidIn(lockPath);
    // The lock file outlives its holder; a stale pid may belong to anything by now, another
    // user's or another home's agent included.
    const QString executable = pid > 0 ? executableOf(pid) : QString();
    if (QFileInfo(executable).fileName() != QLatin1String("PeltoAgent") ||
        !holdsLock(pid, lockPath)) {
        return std::nullopt;
    }
    return Running{pid, executable};
}

std::optional<FallbackServiceManager::Running> FallbackServiceManager::spawnedAgent() {
    QFile file(pidFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 2) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 pid = lines.at(0).trimmed().toLongLong(&ok);
    const QString executable = QString::fromUtf8(lines.at(1));
    if (!ok || !runs(pid, executable)) {
        return std::nullopt;
    }
    return Running{pid, executable};
}

QCoro::Task<CommandResult> FallbackServiceManager::unload() {
    CommandResult result;
    result.started = true;
    result.exitCode = 0;

    // The lock holder, and the one spawned last in case it is still on its way to the lock.
    // Only processes that still run the agent are signalled.
    QList<Running> agents;
    for (const std::optional<Running> &agent : {runningAgent(), spawnedAgent()}) {
        if (agent && (agents.isEmpty() || agents.first().pid != agent->pid)) {
            agents.append(*agent);
            ::kill(static_cast<pid_t>(agent->pid), SIGTERM);
        }
    }
    const auto anyRuns = [&agents] {
        return std::any_of(agents.cbegin(), agents.cend(),
                           [](const Running &agent) { return runs(agent.pid, agent.executable); });
    };
    const auto deadline = m_clock.monotonic() + kStopTimeout;
    while (anyRuns() && m_clock.monotonic() < deadline) {
        co_await m_clock.sleep(kStopPollInterval);
    }
    for (const Running &agent : std::as_const(agents)) {
        if (runs(agent.pid, agent.executable)) {
            ::kill(static_cast<pid_t>(agent.pid), SIGKILL);
        }
    }
    QFile::remove(pidFilePath());
    co_return result;
}

QCoro::Task<CommandResult> FallbackServiceManager::load(ServiceDefinition definition) {
    CommandResult result;
    const DetachedStart started = m_runner.startDetached(
        definition.executable, {}, definition.environment, definition.logPath);
    if (!started.pid) {
        result.error = started.error;
        co_return result;
    }
    result.started = true;

    QDir().mkpath(QFileInfo(pidFilePath()).absolutePath());
    QSaveFile file(pidFilePath());
    const QByteArray content =
        QByteArray::number(*started.pid) + '\n' + definition.executable.toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        result.exitCode = 1;
        result.standardError =
            QStringLiteral("cannot write %1: %2").arg(pidFilePath(), file.errorString());
        co_return result;
    }
    result.exitCode = 0;

    // Until some agent holds the lock, a second install close behind this one would find
    // nothing to stop and start a rival. The spawned agent either takes the lock, finds it held
    // by a live agent and exits, or fails; each ends the wait.
    const auto deadline = m_clock.monotonic() + kLockTimeout;
    while (!runningAgent() && runs(*started.pid, definition.executable) &&
           m_clock.monotonic() < deadline) {
        co_await m_clock.sleep(kStopPollInterval);
    }
    co_return result;
}

QCoro::Task<bool> FallbackServiceManager::endedSuccessfully() {
    const QString lockPath = QString::fromStdString(paths::agentLockPath());
    co_return QFileInfo(lockPath).isFile() && QFileInfo(lockPath).size() == 0 && !runningAgent();
}

QCoro::Task<bool> FallbackServiceManager::isLoaded(ServiceDefinition expected) {
    const std::optional<Running> agent = runningAgent();
    if (!agent) {
        co_return false;
    }
    for (const QString &name : {QStringLiteral("DISPLAY"), QStringLiteral("XAUTHORITY")}) {
        if (environmentOf(agent->pid, name) != expected.environmentValue(name)) {
            co_return false;
        }
    }
    co_return true;
}

} // namespace pelto::platform
