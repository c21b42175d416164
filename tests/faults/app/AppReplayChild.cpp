// The App's replay of stored backend writes, alone in a process the fault test can kill: opens
// the given pelto.db, restores the session stored in the given preferences file and replays the
// queue against the given backend until it is empty. Exit status 0 once empty, 2 when it stays
// non-empty, 3 on a bad command line.
#include "PendingOperations.h"

#include "core/database/AppDatabase.h"
#include "core/platform/Clock.h"
#include "core/platform/Preferences.h"
#include "core/platform/network/AlwaysOnlineConnectivityMonitor.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/backend/BackendConfig.h"
#include "core/services/offline/OfflineQueue.h"
#include "core/services/supabase/SupabaseService.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QUrl>

#include <chrono>
#include <cstdio>

using namespace pelto;

namespace {

// A failed replay (the backend busy, a refused row) is tried again this often, this many times.
constexpr std::chrono::milliseconds kPause{100};
constexpr int kAttempts = 300;

QCoro::Task<int> replay(db::AppDatabase *database, offline::OfflineQueue *queue) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        co_await queue->drainQueue();
        const qint64 left = co_await pendingCount(database);
        if (left == 0)
            co_return 0;
        co_await platform::Clock::system()->sleep(kPause);
    }
    co_return 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: %s DATABASE PREFERENCES BACKEND_URL\n", argv[0]);
        return 3;
    }
    platform::Clock *clock = platform::Clock::system();
    const std::unique_ptr<platform::Preferences> preferences = platform::Preferences::load(args[2]);
    backend::BackendConfig config = backend::BackendConfig::fromBuild();
    config.baseUrl = QUrl(args[3]);
    backend::BackendClient client(config, preferences.get(), clock);
    client.setUp();
    supabase::SupabaseService service(&client, clock, [](const QUrl &) { return true; });
    if (!service.isAuthenticated()) {
        std::fprintf(stderr, "replay child: no stored session\n");
        return 3;
    }
    db::AppDatabase database(args[1]);
    platform::AlwaysOnlineConnectivityMonitor monitor;
    offline::OfflineQueue queue(&database, &service, &monitor, clock);
    return QCoro::waitFor(replay(&database, &queue));
}
