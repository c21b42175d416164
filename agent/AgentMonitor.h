#pragma once

#include "ActivitySource.h"
#include "TimerQueue.h"

#include <functional>
#include <optional>
#include <string>

namespace pelto::agent {

class EventStore;
class Logger;

// Turns the user's activity into rows of the event store: "appSwitch" when another application
// comes to the front, "windowChange" when the focused window or its title changes in it, "idle"
// and "active" around five minutes without input. Runs the idle check, the daily prune and the
// permission poll on the given timers, and mirrors the permission into the .ax_trusted flag file.
// Lives on the agent's one thread; the source calls back on the same thread.
class AgentMonitor : private ActivitySource::Listener {
public:
    AgentMonitor(EventStore &database, ActivitySource &source, TimerQueue &timers, Logger &logger,
                 std::string axTrustedFlagPath);
    // The same with the flag file at pelto::paths::axTrustedFlagPath().
    AgentMonitor(EventStore &database, ActivitySource &source, TimerQueue &timers, Logger &logger);
    ~AgentMonitor() override;
    AgentMonitor(const AgentMonitor &) = delete;
    AgentMonitor &operator=(const AgentMonitor &) = delete;

    void start();
    void stop();

    // Called when another agent took over the data folder (it was deleted and a second agent
    // locked the fresh one first); the agent should end.
    void setTakenOverHandler(std::function<void()> handler) { m_onTakenOver = std::move(handler); }

    bool hasAXPermission() const { return m_hasAXPermission; }
    bool isIdle() const { return m_isIdle; }
    bool isObserving() const { return m_axObserverAttached; }
    const std::optional<std::string> &lastBundleId() const { return m_lastBundleId; }

private:
    void appDidActivate(const RunningApp &app) override;
    void appDidTerminate(const RunningApp &app) override;
    void observedElementChanged(const std::optional<std::string> &title) override;

    void handleAppActivation(const RunningApp &app);
    void setupAXObserver(const RunningApp &app);
    void cleanupAXObserver();
    void writeAXTrustedFlag(bool trusted);

    void checkIdle();
    void pruneOldEvents();
    void pollPermission();
    void checkDatabaseLocation();

    void cancelTimers();

    EventStore &m_database;
    ActivitySource &m_source;
    TimerQueue &m_timers;
    Logger &m_logger;
    std::string m_axTrustedFlagPath;

    bool m_axObserverAttached = false;
    std::optional<std::int64_t> m_currentPid;
    std::optional<std::string> m_lastBundleId;
    std::optional<TimerQueue::TimerId> m_idleTimer;
    bool m_isIdle = false;
    std::optional<TimerQueue::TimerId> m_pruneTimer;
    std::optional<TimerQueue::TimerId> m_axPermissionTimer;
    bool m_hasAXPermission = false;
    bool m_listening = false;
    std::function<void()> m_onTakenOver;
};

} // namespace pelto::agent
