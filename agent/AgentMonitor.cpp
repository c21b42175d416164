#include "AgentMonitor.h"

#include "AgentConstants.h"
#include "EventStore.h"
#include "Logger.h"
#include "paths/Paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>

namespace pelto::agent {

namespace {

std::chrono::steady_clock::duration seconds(double value) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(value));
}

} // namespace

AgentMonitor::AgentMonitor(EventStore &database, ActivitySource &source, TimerQueue &timers,
                           Logger &logger)
    : AgentMonitor(database, source, timers, logger, paths::axTrustedFlagPath()) {}

AgentMonitor::AgentMonitor(EventStore &database, ActivitySource &source, TimerQueue &timers,
                           Logger &logger, std::string axTrustedFlagPath)
    : m_database(database)
    , m_source(source)
    , m_timers(timers)
    , m_logger(logger)
    , m_axTrustedFlagPath(std::move(axTrustedFlagPath))
    , m_hasAXPermission(source.isTrusted()) {}

AgentMonitor::~AgentMonitor() {
    // Timers and the source must never call into a monitor that is gone.
    cancelTimers();
    if (m_listening) {
        m_source.setListener(nullptr);
    }
}

void AgentMonitor::start() {
    m_logger.log("Starting app monitor");
    m_source.setListener(this);
    m_listening = true;

    if (const auto front = m_source.frontmostApplication()) {
        handleAppActivation(*front);
    }

    m_idleTimer = m_timers.addRepeating(seconds(kIdleCheckInterval), [this] { checkIdle(); });
    m_pruneTimer = m_timers.addRepeating(kPruneInterval, [this] { pruneOldEvents(); });
    m_axPermissionTimer =
        m_timers.addRepeating(kPermissionPollInterval, [this] { pollPermission(); });

    writeAXTrustedFlag(m_hasAXPermission);
    m_logger.log(m_hasAXPermission ? "Monitor started (AX permission: yes)"
                                   : "Monitor started (AX permission: no — app switches only)");
}

void AgentMonitor::stop() {
    if (m_listening) {
        m_source.setListener(nullptr);
        m_listening = false;
    }
    cleanupAXObserver();
    cancelTimers();
    m_logger.log("Monitor stopped");
}

void AgentMonitor::cancelTimers() {
    for (auto *timer : {&m_idleTimer, &m_pruneTimer, &m_axPermissionTimer}) {
        if (*timer) {
            m_timers.cancel(**timer);
            timer->reset();
        }
    }
}

void AgentMonitor::appDidActivate(const RunningApp &app) {
    handleAppActivation(app);
}

void AgentMonitor::appDidTerminate(const RunningApp &app) {
    if (m_currentPid && *m_currentPid == app.pid) {
        cleanupAXObserver();
    }
}

void AgentMonitor::handleAppActivation(const RunningApp &app) {
    const std::string bundleId = app.bundleId.value_or("unknown");
    std::optional<std::string> title;
    if (m_hasAXPermission) {
        title = m_source.focusedWindowTitle(app);
    }
    if (!m_lastBundleId || *m_lastBundleId != bundleId) {
        m_database.insertEvent("appSwitch", bundleId, title);
        m_logger.log("appSwitch: " + bundleId);
    }
    m_lastBundleId = bundleId;
    if (m_hasAXPermission) {
        setupAXObserver(app);
    }
}

void AgentMonitor::setupAXObserver(const RunningApp &app) {
    cleanupAXObserver();
    m_currentPid = app.pid;
    if (!m_source.addObserver(app)) {
        m_logger.log("Failed to create AXObserver for pid " + std::to_string(app.pid));
        return;
    }
    m_axObserverAttached = true;
}

void AgentMonitor::cleanupAXObserver() {
    if (!m_axObserverAttached) {
        return;
    }
    m_source.removeObserver();
    m_axObserverAttached = false;
    m_currentPid.reset();
}

void AgentMonitor::observedElementChanged(const std::optional<std::string> &title) {
    // A change that raced the observer's removal, or one before any activation, names no
    // application to record it under.
    if (!m_axObserverAttached || !m_lastBundleId) {
        return;
    }
    m_database.insertEvent("windowChange", m_lastBundleId, title);
}

void AgentMonitor::checkIdle() {
    const auto idle = m_source.secondsSinceLastInput();
    if (!idle) {
        return;
    }
    if (*idle >= kIdleThresholdSeconds && !m_isIdle) {
        m_isIdle = true;
        m_database.insertEvent("idle", m_lastBundleId, std::nullopt);
        m_logger.log("User went idle (" +
                     std::to_string(static_cast<long long>(std::trunc(*idle))) + "s)");
    } else if (*idle < kIdleThresholdSeconds && m_isIdle) {
        m_isIdle = false;
        m_database.insertEvent("active", m_lastBundleId, std::nullopt);
        m_logger.log("User returned from idle");
    }
}

void AgentMonitor::pruneOldEvents() {
    m_database.pruneOldEvents(kPruneKeepDays);
}

void AgentMonitor::pollPermission() {
    checkDatabaseLocation();
    const bool trusted = m_source.isTrusted();
    if (!trusted && m_hasAXPermission) {
        // An observer already attached stays until its application goes or the monitor stops.
        writeAXTrustedFlag(false);
    } else if (trusted && !m_hasAXPermission) {
        m_logger.log("Accessibility granted — enabling window title tracking");
        m_hasAXPermission = true;
        writeAXTrustedFlag(true);
        if (const auto front = m_source.frontmostApplication()) {
            setupAXObserver(*front);
        }
    }
    m_hasAXPermission = trusted;
}

void AgentMonitor::checkDatabaseLocation() {
    switch (m_database.checkLocation()) {
    case EventStore::Location::reopened:
        // The flag went with the folder, and the fresh database must know what is in front, or
        // the time until the next switch belongs to nobody.
        writeAXTrustedFlag(m_hasAXPermission);
        m_lastBundleId.reset();
        if (const auto front = m_source.frontmostApplication()) {
            handleAppActivation(*front);
        }
        break;
    case EventStore::Location::takenOver:
        if (m_onTakenOver) {
            m_onTakenOver();
        }
        break;
    case EventStore::Location::unchanged:
    case EventStore::Location::unavailable:
        break;
    }
}

void AgentMonitor::writeAXTrustedFlag(bool trusted) {
    if (trusted) {
        // Replace whatever is there (a stale file, a symlink) by a fresh empty file.
        ::unlink(m_axTrustedFlagPath.c_str());
        const int fd = ::open(m_axTrustedFlagPath.c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
        }
    } else {
        ::unlink(m_axTrustedFlagPath.c_str());
    }
}

} // namespace pelto::agent
