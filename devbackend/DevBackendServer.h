#pragma once

#include "AuthService.h"
#include "EdgeFunctions.h"
#include "RealtimeHub.h"
#include "RequestGuard.h"
#include "RestApi.h"
#include "SqliteDatabase.h"
#include "TokenSigner.h"

#include <QAbstractHttpServer>

#include <memory>

namespace pelto::devbackend {

// The whole development backend on one port: routes /auth/v1, /rest/v1, /functions/v1 and the
// realtime WebSocket to their handlers, checks the publishable key and the bearer token first,
// caps bodies and answers everything with the hosted service's JSON error shapes. Owns the
// database and every handler; lives on the main thread.
class DevBackendServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    struct Options {
        QString dataDir;
        QString publishableKey;
        bool confirmEmail = false;
        int accessTokenSeconds = 3600;
        // The connection, buffer and time bounds (the body cap is the server's own).
        RequestGuard::Limits limits = {};
    };

    explicit DevBackendServer(Options options, QObject *parent = nullptr);
    ~DevBackendServer() override;

    // Listens on 127.0.0.1:`port` (0 picks a free port); returns the port or 0.
    quint16 start(quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    HttpReply route(const QHttpServerRequest &request);
    HttpReply routeAuth(const QHttpServerRequest &request, const QString &path);
    void onWebSocket();
    std::optional<Caller> bearer(const QHttpServerRequest &request) const;

    Options m_options;
    std::unique_ptr<SqliteDatabase> m_db;
    std::unique_ptr<TokenSigner> m_signer;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<RestApi> m_rest;
    std::unique_ptr<EdgeFunctions> m_functions;
    std::unique_ptr<RealtimeHub> m_realtime;
    // The listening socket, once started (a child).
    RequestGuard *m_guard = nullptr;
};

} // namespace pelto::devbackend
