// The App's start-up copy of the agent's waiting events, alone in a process the fault test can
// kill: opens the given pelto.db and agent database and runs the start-up job as the App does
// (with the agent reported running). With --busy it also rewrites old titles at the same time,
// as the start of tracking does on a busy start. Exit status 0 once the copy is done, 3 on a bad
// command line.
#include "core/database/AppDatabase.h"
#include "core/database/daos/ActivityDao.h"
#include "core/platform/Clock.h"
#include "core/platform/process/ServiceManager.h"
#include "data/datasources/agent/AgentBootstrap.h"
#include "data/datasources/agent/AgentBridgeService.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <cstdio>
#include <optional>

using namespace pelto;

namespace {

// An agent that is loaded and running: the start-up job goes straight to the title rewrite.
class RunningAgent : public platform::ServiceManager {
public:
    QCoro::Task<QString> definitionPath() override { co_return QString(); }
    QCoro::Task<platform::CommandResult> unload() override { co_return platform::CommandResult(); }
    QCoro::Task<platform::CommandResult> load(platform::ServiceDefinition) override {
        co_return platform::CommandResult();
    }
    QCoro::Task<bool> isLoaded(platform::ServiceDefinition) override { co_return true; }
};

QCoro::Task<int> startUp(data::AgentBridgeService *bridge, data::AgentBootstrap *bootstrap,
                         bool busy) {
    // Tasks start when called: the rewrite runs beside the start-up job.
    std::optional<QCoro::Task<void>> rewrite;
    if (busy)
        rewrite.emplace(bridge->cleanupSensitiveTitles());
    const int stored = co_await bootstrap->run();
    if (rewrite)
        co_await std::move(*rewrite);
    co_return stored;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool busy = args.removeAll(QStringLiteral("--busy")) > 0;
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: %s [--busy] PELTO_DB AGENT_DB\n", argv[0]);
        return 3;
    }
    platform::Clock *clock = platform::Clock::system();
    db::AppDatabase database(args[1]);
    db::ActivityDao dao(&database, clock);
    RunningAgent agent;
    data::AgentBridgeService::Dependencies deps;
    deps.clock = clock;
    deps.services = &agent;
    deps.databasePath = args[2];
    data::AgentBridgeService bridge(deps);
    data::AgentBootstrap bootstrap(&bridge, &dao);
    const int stored = QCoro::waitFor(startUp(&bridge, &bootstrap, busy));
    std::printf("agent-copy child: stored %d\n", stored);
    return 0;
}
