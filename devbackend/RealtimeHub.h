#pragma once

#include "AuthService.h"
#include "RestApi.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QTimer;
class QWebSocket;

namespace pelto::devbackend {

// The realtime socket endpoint: Phoenix channels (JSON, vsn 1.0.0) with postgres_changes
// subscriptions on the tables that publish inserts. Owns the accepted sockets and their channel
// joins; a join's user comes from its access token (renewed by "access_token" messages), and an
// insert reaches a join only when the row is that user's and matches the join's filter. A join
// lives no longer than its token and its session: it is closed when the token expires (unless a
// fresh one came first) or the session is signed out. Lives on the server's thread.
class RealtimeHub : public QObject {
    Q_OBJECT
public:
    explicit RealtimeHub(const AuthService &auth, QObject *parent = nullptr);
    ~RealtimeHub() override;

    void accept(std::unique_ptr<QWebSocket> socket);
    void publish(const InsertedRow &inserted);
    int socketCount() const { return int(m_connections.size()); }
    // Closes every join whose token has expired or whose session was signed out; called after a
    // sign-out or an account deletion, before each delivery, and when the next token expires.
    void revalidate();

signals:
    // The client of `socket` sent a heartbeat; the socket stays open while they keep coming.
    void heartbeat(QWebSocket *socket);

private:
    struct Change {
        qint64 id = 0;
        QString table;
        QString filterColumn;
        QString filterValue;
        QString filter;
    };
    struct Join {
        QString joinRef;
        std::optional<Caller> caller;
        std::vector<Change> changes;
    };
    struct Connection {
        std::unique_ptr<QWebSocket> socket;
        std::map<QString, Join> joins;
    };

    void onMessage(QWebSocket *socket, const QString &text);
    void handleJoin(Connection &connection, const QString &topic, const nlohmann::json &message);
    void send(QWebSocket *socket, const nlohmann::ordered_json &message);
    void reply(QWebSocket *socket, const QString &topic, const nlohmann::json &ref,
               const char *status, nlohmann::ordered_json response);
    Connection *find(QWebSocket *socket);
    // Ends one join as the hosted service does: a system error, then phx_close.
    void closeJoin(Connection &connection, const QString &topic, const QString &reason);
    void armExpiryTimer();

    const AuthService &m_auth;
    std::vector<std::unique_ptr<Connection>> m_connections;
    qint64 m_nextChangeId = 1;
    QTimer *m_expiryTimer;
};

} // namespace pelto::devbackend
