// The App's settings and their sync, alone in a process the fault test can kill, against the
// given backend with the session stored in the given preferences file. Time runs on a FakeClock
// that never moves, so a change's upload stays inside its 300 ms delay for as long as the process
// lives.
//   change SECONDS  sets the nudge cooldown, lets the preferences reach the disk, prints
//                   "changed" and waits to be killed;
//   restart         starts as the App does (a restored session), waits for the upload it makes,
//                   pulls as after a sign-in and prints "cooldown=N". Exit status 0 when the
//                   upload went through, 2 when it did not, 3 on a bad command line.
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/backend/BackendConfig.h"
#include "core/services/backend/HttpClient.h"
#include "core/services/supabase/SupabaseService.h"
#include "core/services/sync/SyncService.h"
#include "features/settings/SettingsController.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QUrl>

#include <chrono>
#include <cstdio>

using namespace pelto;
using namespace std::chrono_literals;

namespace {

QCoro::Task<int> restart(sync::SyncService *service, settings::SettingsController *controller) {
    const auto pushed = co_await qCoro(service, &sync::SyncService::pushFinished, 30s);
    if (!pushed || !*pushed)
        co_return 2;
    co_await service->pullSettingsFromCloud();
    std::printf("cooldown=%d\n", controller->state().nudgeCooldownSeconds);
    std::fflush(stdout);
    co_return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool change = args.size() == 5 && args[3] == QLatin1String("change");
    if (!change && !(args.size() == 4 && args[3] == QLatin1String("restart"))) {
        std::fprintf(stderr, "usage: %s PREFERENCES BACKEND_URL change SECONDS | restart\n",
                     argv[0]);
        return 3;
    }
    platform::FakeClock clock(QDateTime::currentDateTime());
    const std::unique_ptr<platform::Preferences> preferences = platform::Preferences::load(args[1]);
    backend::BackendConfig config = backend::BackendConfig::fromBuild();
    config.baseUrl = QUrl(args[2]);
    backend::BackendClient client(config, preferences.get(), &clock);
    client.http()->setTimeout(20s);
    client.setUp();
    supabase::SupabaseService gateway(&client, &clock, [](const QUrl &) { return true; });
    if (!gateway.isAuthenticated()) {
        std::fprintf(stderr, "settings child: no stored session\n");
        return 3;
    }

    std::unique_ptr<settings::SettingsController> controller;
    sync::SyncService service(sync::SyncService::Dependencies{
        .supabase = &gateway,
        .clock = &clock,
        .settings = [&controller] { return controller.get(); },
        .preferences = preferences.get(),
    });
    controller =
        std::make_unique<settings::SettingsController>(settings::SettingsController::Dependencies{
            .preferences = preferences.get(),
            .clock = &clock,
            .supabase = &gateway,
            .syncService = [&service] { return &service; },
        });

    if (change) {
        controller->setNudgeCooldown(args[4].toInt());
        // The store writes on the next pass of the event loop, as it does in the App.
        QCoreApplication::processEvents();
        std::printf("changed\n");
        std::fflush(stdout);
        return app.exec();
    }
    const int status = QCoro::waitFor(restart(&service, controller.get()));
    preferences->flush();
    return status;
}
