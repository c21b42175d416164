#pragma once

#include "core/platform/process/CommandRunner.h"
#include "core/platform/process/ServiceDefinition.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace pelto::platform {

// Runs one per-user background service and answers whether it is loaded: the App's stand-in for
// a login-session job manager. The caller writes the service's definition file to
// definitionPath() itself, then unloads and loads. UI thread.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;

    // Where the caller writes the service definition; its folder may not exist yet.
    virtual QCoro::Task<QString> definitionPath() = 0;

    // Stops the service and keeps it from starting at the next login. Harmless when it is not
    // loaded; the caller ignores the result.
    virtual QCoro::Task<CommandResult> unload() = 0;

    // Loads the definition just written and starts the service now and at each login. A result
    // that did not succeed carries the manager's error text in `standardError`.
    virtual QCoro::Task<CommandResult> load(ServiceDefinition definition) = 0;

    // True when the service is loaded and runs with the DISPLAY and XAUTHORITY of `expected`;
    // false on any failure to ask.
    virtual QCoro::Task<bool> isLoaded(ServiceDefinition expected) = 0;

    // Whether the manager itself starts the service again after it ended unsuccessfully; where
    // it does not, the caller watches the service.
    virtual QCoro::Task<bool> restartsAfterFailure() { co_return true; }

    // For a service that is not loaded: true when it ended successfully (stopped on request),
    // false when it failed (crashed, killed, could not start) or nobody can tell.
    virtual QCoro::Task<bool> endedSuccessfully() { co_return false; }
};

} // namespace pelto::platform
