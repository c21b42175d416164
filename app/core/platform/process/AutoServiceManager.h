#pragma once

#include "core/platform/process/FallbackServiceManager.h"
#include "core/platform/process/SystemdServiceManager.h"

namespace pelto::platform {

// The ServiceManager the App uses: asks once, at first use, whether a systemd user manager
// answers, and from then on hands every call to it or, when none answers, to the fallback.
// UI thread.
class AutoServiceManager final : public ServiceManager {
public:
    AutoServiceManager(CommandRunner &runner, Clock &clock);

    QCoro::Task<QString> definitionPath() override;
    QCoro::Task<CommandResult> unload() override;
    QCoro::Task<CommandResult> load(ServiceDefinition definition) override;
    QCoro::Task<bool> isLoaded(ServiceDefinition expected) override;
    QCoro::Task<bool> restartsAfterFailure() override;
    QCoro::Task<bool> endedSuccessfully() override;

private:
    QCoro::Task<ServiceManager *> chosen();

    CommandRunner &m_runner;
    SystemdServiceManager m_systemd;
    FallbackServiceManager m_fallback;
    ServiceManager *m_chosen = nullptr;
};

} // namespace pelto::platform
