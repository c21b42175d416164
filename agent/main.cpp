// PeltoAgent: records which application is in front, the focused window's title and idle
// periods into agent_events.db for the App, also while the App is not running.

#include "AgentConstants.h"
#include "AgentError.h"
#include "AgentMonitor.h"
#include "Clock.h"
#include "EventStore.h"
#include "InstanceLock.h"
#include "Logger.h"
#include "RunLoop.h"
#include "X11ActivitySource.h"

#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <system_error>

using namespace pelto::agent;

int main() {
    // A peer that goes away (the X server, whoever reads our standard error) must show up as a
    // failed write, not end the process: a death by SIGPIPE looks like a clean exit to the
    // service manager, which then never restarts the agent.
    std::signal(SIGPIPE, SIG_IGN);

    Logger &logger = Logger::shared();
    logger.log("PeltoAgent starting (pid " + std::to_string(::getpid()) + ")");

    const Clock &clock = Clock::system();
    RunLoop loop(clock);
    X11ActivitySource source(loop, logger);
    // Reading other windows needs nothing but a display that answers; there is no one to ask
    // for permission. Without a display the agent still starts and keeps trying to connect.
    if (!source.isTrusted()) {
        logger.log("Not trusted for Accessibility — requesting permission");
    }

    loop.installTerminationHandlers();

    // A database kept locked by another connection is waited for, a second at a time, for as
    // long as it takes; a termination signal ends the wait.
    const EventStore::LockWait waitForLock = [&loop] {
        return loop.waitForSignal(kStartLockRetryInterval) == 0;
    };
    std::unique_ptr<EventStore> database;
    try {
        database = std::make_unique<EventStore>(logger, clock, &loop.timers(), waitForLock);
    } catch (const EventStore::OpeningAbandoned &) {
        logger.log("Received termination signal, shutting down");
        return 0;
    } catch (const InstanceLock::Held &held) {
        logger.log(std::string("Another PeltoAgent holds ") + held.what() + " — exiting");
        return 1;
    } catch (const AgentError &error) {
        logger.log(std::string("Fatal error: ") + error.what());
        return 1;
    } catch (const std::system_error &error) {
        logger.log(std::string("Fatal error: ") + error.what());
        return 1;
    }

    AgentMonitor monitor(*database, source, loop.timers(), logger);
    monitor.setTakenOverHandler([&loop] { loop.quit(); });
    monitor.start();

    logger.log("PeltoAgent running — entering run loop");
    const int signal = loop.run();
    if (signal == 0) {
        return 0;
    }

    // Termination runs here on the main thread; the handler only woke the loop.
    logger.log("Received termination signal, shutting down");
    monitor.stop();
    if (database->isOpen()) {
        database->close();
        logger.log("Database closed");
    }
    database->markStopped();
    return 0;
}
