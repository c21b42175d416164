#pragma once

#include "core/di/AppRegistry.h"
#include "core/services/backend/BackendConfig.h"

#include <pelto/Host.h>

#include <QString>

#include <optional>

class QQmlEngine;

namespace pelto::services {
class NotificationService;
}

namespace pelto::app {

// Binds the Qt Quick toolkit to what the App supports, for the whole process: the one locale
// (English, United States) as the default, and the Basic controls style the theme paints.
// Must run before the first QML engine loads App views.
void bindToolkit();

// Makes the App's QML module importable in an engine that the App did not create (the host's
// main view, a test runner). Linking against the library is enough to register the module's
// types and resources; the engine still needs the resource import path. Also fixes the
// engine's UI language to the App's one locale.
void prepareEngine(QQmlEngine *engine);

// The resource URL of the root component that the main view shows.
inline constexpr auto kRootUrl = "qrc:/qt/qml/Pelto/qml/OstrelApp.qml";

// The backend the build names, unless PELTO_BACKEND_URL or PELTO_BACKEND_KEY is set in the
// environment (read only when set, also when set to nothing): then that value wins. Lets one
// build run against another backend (a test's devbackend on a free port) without rebuilding.
backend::BackendConfig backendConfigFromEnvironment(backend::BackendConfig build);

// What start() builds on. Everything has a working default: pelto_app_start() uses them all.
struct StartOptions {
    // Default: backendConfigFromEnvironment(BackendConfig::fromBuild()).
    std::optional<backend::BackendConfig> backend = {};
    // Default: NotificationService::instance(). Must outlive the run.
    services::NotificationService *notifications = nullptr;
    // Default: Preferences::defaultPath().
    QString preferencesPath = {};
    di::AppRegistryOptions registry = {};
};

// The App's start-up, in its fixed order: bind the toolkit, load the preferences, set up the
// backend client, set up local notifications (a failure is logged and start-up goes on), then
// build the registry and show the root view in the host's main view. A failure of the first
// three steps goes to Host::startFailed and nothing is shown. Returns once the steps that do not
// wait are done; the rest goes on in the event loop. UI thread.
void start(Host *host, StartOptions options = {});

// The registry of the App that start() put into `host`'s main view, or null (not started yet,
// start-up failed, or the view is gone).
di::AppRegistry *runningRegistry(Host *host);

} // namespace pelto::app
