#pragma once

#include "core/platform/process/ServiceManager.h"

#include <optional>

namespace pelto::platform {

class Clock;

// Runs the agent where no user service manager answers (containers, CI, minimal sessions):
// load starts it detached in a session of its own, records the pid it spawned, with the
// executable, in a pid file in the agent folder, and waits briefly until an agent holds the
// instance lock. Which agent runs is read from the lock file, where the agent that holds the
// lock writes its pid: the one spawned last may have found the lock taken and exited at once.
// Loaded means that holder is alive, runs PeltoAgent and has the App's display. Nothing here
// restarts the agent after a crash or a new login: the App watches it while it runs (see
// restartsAfterFailure) and checks it at its next start. UI thread.
class FallbackServiceManager final : public ServiceManager {
public:
    FallbackServiceManager(CommandRunner &runner, Clock &clock);

    QCoro::Task<QString> definitionPath() override;
    QCoro::Task<CommandResult> unload() override;
    QCoro::Task<CommandResult> load(ServiceDefinition definition) override;
    QCoro::Task<bool> isLoaded(ServiceDefinition expected) override;
    QCoro::Task<bool> restartsAfterFailure() override { co_return false; }
    // An agent that ends on purpose (status 0 after a termination signal) empties its lock
    // file; one that crashed or was killed leaves its pid there.
    QCoro::Task<bool> endedSuccessfully() override;

    static QString pidFilePath();

    struct Running {
        qint64 pid = 0;
        QString executable;
    };
    // The agent that holds the instance lock: the pid its lock file names, when that process
    // lives and runs PeltoAgent.
    static std::optional<Running> runningAgent();
    // The process load spawned last, when it still runs the executable it was started with
    // (it may be the lock holder, or one still starting).
    static std::optional<Running> spawnedAgent();

private:
    CommandRunner &m_runner;
    Clock &m_clock;
};

} // namespace pelto::platform
