#include "core/platform/process/AutoServiceManager.h"

#include <QDebug>

using namespace std::chrono_literals;

namespace pelto::platform {

namespace {
// A user manager that exists answers a property query at once; without a session bus the
// query fails at once too. The timeout only guards against a bus that hangs.
constexpr auto kProbeTimeout = 5s;
} // namespace

AutoServiceManager::AutoServiceManager(CommandRunner &runner, Clock &clock)
    : m_runner(runner)
    , m_systemd(runner)
    , m_fallback(runner, clock) {}

QCoro::Task<ServiceManager *> AutoServiceManager::chosen() {
    if (m_chosen == nullptr) {
        const QStringList arguments{QStringLiteral("--user"), QStringLiteral("show"),
                                    QStringLiteral("--property=Version")};
        const CommandResult probe =
            co_await m_runner.run(QStringLiteral("systemctl"), arguments, kProbeTimeout);
        if (probe.succeeded()) {
            m_chosen = &m_systemd;
            qInfo().noquote() << "ServiceManager: using the systemd user manager";
        } else {
            m_chosen = &m_fallback;
            qInfo().noquote() << "ServiceManager: no systemd user manager — starting the agent "
                                 "directly";
        }
    }
    co_return m_chosen;
}

QCoro::Task<QString> AutoServiceManager::definitionPath() {
    ServiceManager *manager = co_await chosen();
    const QString path = co_await manager->definitionPath();
    co_return path;
}

QCoro::Task<CommandResult> AutoServiceManager::unload() {
    ServiceManager *manager = co_await chosen();
    const CommandResult result = co_await manager->unload();
    co_return result;
}

QCoro::Task<CommandResult> AutoServiceManager::load(ServiceDefinition definition) {
    ServiceManager *manager = co_await chosen();
    const CommandResult result = co_await manager->load(std::move(definition));
    co_return result;
}

QCoro::Task<bool> AutoServiceManager::isLoaded(ServiceDefinition expected) {
    ServiceManager *manager = co_await chosen();
    const bool loaded = co_await manager->isLoaded(std::move(expected));
    co_return loaded;
}

QCoro::Task<bool> AutoServiceManager::restartsAfterFailure() {
    ServiceManager *manager = co_await chosen();
    const bool restarts = co_await manager->restartsAfterFailure();
    co_return restarts;
}

QCoro::Task<bool> AutoServiceManager::endedSuccessfully() {
    ServiceManager *manager = co_await chosen();
    const bool ended = co_await manager->endedSuccessfully();
    co_return ended;
}

} // namespace pelto::platform
