#pragma once

#include "core/platform/process/ServiceManager.h"

#include <optional>

namespace pelto::platform {

class Clock;

// Runs the agent where no user service manager answers (containers, CI, minimal sessions):
// load starts it detached in a session of its own and records its pid, with the executable it
// ran, in a pid file in the agent folder; loaded means that pid is alive, still that executable
// and runs with the App's display. Nothing restarts the agent after a crash or a new login but
// the App's next check. UI thread.
class FallbackServiceManager final : public ServiceManager {
public:
    FallbackServiceManager(CommandRunner &runner, Clock &clock);

    QCoro::Task<QString> definitionPath() override;
    QCoro::Task<CommandResult> unload() override;
    QCoro::Task<CommandResult> load(ServiceDefinition definition) override;
    QCoro::Task<bool> isLoaded(ServiceDefinition expected) override;

    static QString pidFilePath();

    // The recorded agent, when the pid file names a live process still running its executable.
    struct Running {
        qint64 pid = 0;
        QString executable;
    };
    static std::optional<Running> runningAgent();

private:
    CommandRunner &m_runner;
    Clock &m_clock;
};

} // namespace pelto::platform
