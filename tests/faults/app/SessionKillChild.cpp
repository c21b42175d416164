// The App's deep-work sessions, alone in a process the fault test can kill, wired by the App's
// own registry over the given pelto.db, the session stored in the given preferences file and the
// given backend.
//   offline  without a link: starts a 25-minute session, whose create waits in the offline
//            queue; prints "stored ID" (the session's id) once it is stored, then waits to be
//            killed;
//   restart  with a link: starts as the App does (the queue replays what is stored, the session
//            left open is ended) and prints "empty" once nothing is left to send. Exit status 0
//            then, 2 when something stays unsent, 3 on a bad command line.
// Time runs on a FakeClock that never moves: no retry of the queue comes due, so what a restart
// sends, start-up's own replay sends.
#include "FakeHost.h"
#include "PendingOperations.h"
#include "core/database/AppDatabase.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/di/AppRegistry.h"
#include "core/platform/Clock.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "core/platform/network/AlwaysOnlineConnectivityMonitor.h"
#include "core/platform/network/FakeConnectivityMonitor.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/backend/BackendConfig.h"
#include "core/services/backend/HttpClient.h"
#include "core/services/offline/OfflineQueue.h"
#include "core/services/supabase/SupabaseService.h"
#include "features/deep_session/DeepSessionController.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace pelto;
using namespace std::chrono_literals;

namespace {

// How often, and how many times, the child looks whether it is done.
constexpr std::chrono::milliseconds kPause{100};
constexpr int kLooks = 300;

QCoro::Task<bool> anyOpen(db::DeepSessionDao *dao) {
    const std::vector<db::DeepSessionRecord> rows = co_await dao->getAll();
    co_return std::any_of(rows.begin(), rows.end(), [](const db::DeepSessionRecord &row) {
        return row.status == QLatin1String("active");
    });
}

QCoro::Task<int> storeOffline(di::AppRegistry *registry) {
    deep_session::DeepSessionController *sessions = registry->deepSessionControllerProvider();
    sessions->startSession(25, true, {}, QStringLiteral("killed"));
    const QString id = sessions->state().localSessionId.value_or(QString());
    for (int look = 0; look < kLooks; ++look) {
        const qint64 pending = co_await pendingCount(registry->databaseProvider());
        if (pending > 0) {
            std::printf("stored %s\n", qPrintable(id));
            std::fflush(stdout);
            co_return 0;
        }
        co_await platform::Clock::system()->sleep(kPause);
    }
    co_return 2;
}

QCoro::Task<int> restart(di::AppRegistry *registry) {
    // As the App's frame does at its first build: the queue starts replaying, then the
    // controller ends the session the killed run left open.
    deep_session::DeepSessionController *sessions = registry->deepSessionControllerProvider();
    offline::OfflineQueue *queue = registry->offlineQueueProvider();
    for (int look = 0; look < kLooks; ++look) {
        // The session's end is written (its local row closed, its backend write stored or sent)
        // and no replay runs: what is still stored now waits for another start.
        const bool open = co_await anyOpen(registry->deepSessionDaoProvider());
        if (!open && sessions->pendingCloudWrites() == 0 && !queue->isDraining()) {
            const qint64 pending = co_await pendingCount(registry->databaseProvider());
            if (pending == 0) {
                std::printf("empty\n");
                std::fflush(stdout);
                co_return 0;
            }
        }
        co_await platform::Clock::system()->sleep(kPause);
    }
    co_return 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool offline = args.size() == 5 && args[4] == QLatin1String("offline");
    if (!offline && !(args.size() == 5 && args[4] == QLatin1String("restart"))) {
        std::fprintf(stderr, "usage: %s DATABASE PREFERENCES BACKEND_URL offline|restart\n",
                     argv[0]);
        return 3;
    }
    platform::FakeClock clock(QDateTime::currentDateTime());
    const std::unique_ptr<platform::Preferences> preferences = platform::Preferences::load(args[2]);
    backend::BackendConfig config = backend::BackendConfig::fromBuild();
    config.baseUrl = QUrl(args[3]);
    backend::BackendClient client(config, preferences.get(), &clock);
    client.http()->setTimeout(20s);
    client.setUp();
    if (!client.auth()->currentSession()) {
        std::fprintf(stderr, "session child: no stored session\n");
        return 3;
    }

    testing::FakeHost host;
    di::AppRegistry::Options options;
    options.databasePath = args[1];
    options.openUrl = [](const QUrl &) {};
    options.connectivityMonitor = [offline]() -> std::unique_ptr<platform::ConnectivityMonitor> {
        if (offline)
            return std::make_unique<platform::FakeConnectivityMonitor>(false);
        return std::make_unique<platform::AlwaysOnlineConnectivityMonitor>();
    };
    di::AppRegistry registry(&host, &clock, preferences.get(), &client, std::move(options));

    if (offline) {
        const int status = QCoro::waitFor(storeOffline(&registry));
        if (status != 0)
            return status;
        return app.exec();
    }
    return QCoro::waitFor(restart(&registry));
}
