#pragma once

#include "BackendTestEnv.h"
#include "RecordingProxy.h"
#include "core/database/AppDatabase.h"
#include "core/database/PendingSyncOperation.h"
#include "core/platform/network/FakeConnectivityMonitor.h"
#include "core/services/offline/OfflineQueue.h"
#include "core/services/supabase/SupabaseService.h"

#include <QList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <vector>

// One offline queue as the App wires it: a client (signed in or not), the gateway over it, a
// real database file, a connectivity monitor the test switches and the queue over them, all on
// the client's FakeClock. Built by GatewayTestEnv::queueRig(); a suite that puts more on top
// derives from it, and its own members, declared later, go first on destruction.
struct QueueRig {
    std::unique_ptr<ClientHarness> harness;
    std::unique_ptr<pelto::supabase::SupabaseService> gateway;
    std::unique_ptr<pelto::db::AppDatabase> database;
    std::unique_ptr<pelto::platform::FakeConnectivityMonitor> monitor;
    std::unique_ptr<pelto::offline::OfflineQueue> queue;

    pelto::platform::FakeClock &clock() const { return *harness->clock; }
    QString userId() const { return harness->userId(); }

    // The writes waiting in the queue, oldest first.
    std::vector<pelto::db::PendingSyncOperation> pending() const {
        std::vector<pelto::db::OrderBy> order{{QStringLiteral("id"), false}};
        const auto rows =
            waitTask(database->select(&pelto::db::AppDatabase::pendingSyncOperations(),
                                      pelto::db::Filter(), order, std::nullopt));
        std::vector<pelto::db::PendingSyncOperation> out;
        for (const auto &row : rows)
            out.push_back(pelto::db::PendingSyncOperation::fromRow(row));
        return out;
    }
};

// The devbackend behind a recording proxy, and App-side clients that talk to it through the
// proxy, so each test sees the requests its calls sent. Test thread only.
class GatewayTestEnv {
public:
    bool start() {
        if (!backend.start())
            return false;
        proxy = std::make_unique<RecordingProxy>(backend.server.port());
        return proxy->listen();
    }

    // A client without a session.
    std::unique_ptr<ClientHarness> client() { return backend.clientAt(proxy->baseUrl()); }

    // A client of a fresh signed-up (and so signed-in) user.
    std::unique_ptr<ClientHarness> signedInClient() {
        auto harness = client();
        BackendTestEnv::signUp(*harness, QStringLiteral("Tester"));
        proxy->clear();
        return harness;
    }

    std::unique_ptr<pelto::supabase::SupabaseService> service(ClientHarness *harness) {
        return std::make_unique<pelto::supabase::SupabaseService>(
            harness->client.get(), harness->clock.get(), [this](const QUrl &url) {
                openedUrls.append(url);
                return browserInstalled;
            });
    }

    // A path in the environment's folder that no other file has; `suffix` ends it.
    QString freshPath(const QString &suffix = {}) const {
        return files.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix);
    }

    // A queue rig (or one derived from it) over a fresh database file; the proxy's record starts
    // empty after it.
    template <typename Rig = QueueRig> std::unique_ptr<Rig> queueRig(bool signedIn, bool online) {
        auto rig = std::make_unique<Rig>();
        rig->harness = signedIn ? signedInClient() : client();
        rig->gateway = service(rig->harness.get());
        rig->database = std::make_unique<pelto::db::AppDatabase>(freshPath(QStringLiteral(".db")));
        rig->monitor = std::make_unique<pelto::platform::FakeConnectivityMonitor>(online);
        rig->queue = std::make_unique<pelto::offline::OfflineQueue>(
            rig->database.get(), rig->gateway.get(), rig->monitor.get(), rig->harness->clock.get());
        proxy->clear();
        return rig;
    }

    BackendTestEnv backend;
    std::unique_ptr<RecordingProxy> proxy;
    QList<QUrl> openedUrls;
    // What the URL opener of the services above reports: false stands for a desktop without a
    // browser.
    bool browserInstalled = true;
    QTemporaryDir files;
};
