#pragma once

#include "BackendTestEnv.h"
#include "RecordingProxy.h"
#include "core/services/supabase/SupabaseService.h"

#include <QList>
#include <QUrl>

#include <memory>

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
    std::unique_ptr<ClientHarness> client() {
        const QString file = QUuid::createUuid().toString(QUuid::WithoutBraces);
        return std::make_unique<ClientHarness>(
            proxy->baseUrl(), backend.prefsDir.filePath(file + QStringLiteral(".json")));
    }

    // A client of a fresh signed-up (and so signed-in) user.
    std::unique_ptr<ClientHarness> signedInClient() {
        auto harness = client();
        const QString email = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                              QStringLiteral("@example.test");
        nlohmann::ordered_json metadata = nlohmann::ordered_json::object();
        metadata["display_name"] = "Tester";
        waitTask(harness->auth()->signUp(email, QStringLiteral("correct horse"), metadata));
        proxy->clear();
        return harness;
    }

    std::unique_ptr<pelto::supabase::SupabaseService> service(ClientHarness *harness) {
        return std::make_unique<pelto::supabase::SupabaseService>(
            harness->client.get(), harness->clock.get(),
            [this](const QUrl &url) { openedUrls.append(url); });
    }

    BackendTestEnv backend;
    std::unique_ptr<RecordingProxy> proxy;
    QList<QUrl> openedUrls;
};
