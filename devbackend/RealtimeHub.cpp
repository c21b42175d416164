#include "RealtimeHub.h"

#include "JsonDepth.h"
#include "JsonFields.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>

namespace pelto::devbackend {

namespace {

using ojson = nlohmann::ordered_json;

constexpr auto kMaxMessageBytes = 64 * 1024;

// A row value as the text a `column=eq.value` filter compares with.
QString filterText(const ojson &value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QStringLiteral("null");
    return QString::fromStdString(value.dump());
}

} // namespace

RealtimeHub::RealtimeHub(const AuthService &auth, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_expiryTimer(new QTimer(this)) {
    m_expiryTimer->setSingleShot(true);
    connect(m_expiryTimer, &QTimer::timeout, this, &RealtimeHub::revalidate);
}

RealtimeHub::~RealtimeHub() {
    for (auto &c : m_connections)
        c->socket->disconnect(this);
}

void RealtimeHub::accept(std::unique_ptr<QWebSocket> socket) {
    // Refused by the frame header, before the frame's payload is read, and for a fragmented
    // message as soon as its fragments pass the cap.
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    auto connection = std::make_unique<Connection>();
    QWebSocket *raw = socket.get();
    connection->socket = std::move(socket);
    m_connections.push_back(std::move(connection));
    connect(raw, &QWebSocket::textMessageReceived, this,
            [this, raw](const QString &text) { onMessage(raw, text); });
    connect(raw, &QWebSocket::disconnected, this, [this, raw] {
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
            if ((*it)->socket.get() == raw) {
                // The socket is inside one of its own signals: let Qt delete it afterwards.
                (*it)->socket.release()->deleteLater();
                m_connections.erase(it);
                break;
            }
        }
    });
}

RealtimeHub::Connection *RealtimeHub::find(QWebSocket *socket) {
    for (auto &c : m_connections) {
        if (c->socket.get() == socket)
            return c.get();
    }
    return nullptr;
}

void RealtimeHub::send(QWebSocket *socket, const nlohmann::ordered_json &message) {
    socket->sendTextMessage(QString::fromStdString(message.dump()));
}

void RealtimeHub::reply(QWebSocket *socket, const QString &topic, const nlohmann::json &ref,
                        const char *status, nlohmann::ordered_json response) {
    ojson message;
    message["topic"] = topic.toStdString();
    message["event"] = "phx_reply";
    message["payload"] = {{"status", status}, {"response", std::move(response)}};
    message["ref"] = ref;
    send(socket, message);
}

void RealtimeHub::onMessage(QWebSocket *socket, const QString &text) {
    Connection *connection = find(socket);
    if (!connection)
        return;
    if (text.size() > kMaxMessageBytes) {
        socket->close(QWebSocketProtocol::CloseCodeTooMuchData);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    if (jsonNestedDeeperThan(utf8)) {
        socket->close(QWebSocketProtocol::CloseCodeProtocolError);
        return;
    }
    const auto message = nlohmann::json::parse(utf8.toStdString(), nullptr, false);
    if (!message.is_object()) {
        socket->close(QWebSocketProtocol::CloseCodeProtocolError);
        return;
    }
    const QString topic = stringField(message, "topic");
    const QString event = stringField(message, "event");
    const nlohmann::json ref = message.contains("ref") ? message["ref"] : nlohmann::json(nullptr);
    const auto payloadIt = message.find("payload");
    const nlohmann::json payload = payloadIt != message.end() && payloadIt->is_object()
                                       ? *payloadIt
                                       : nlohmann::json::object();

    if (topic == QLatin1String("phoenix") && event == QLatin1String("heartbeat")) {
        emit heartbeat(socket);
        reply(socket, topic, ref, "ok", ojson::object());
        return;
    }
    if (event == QLatin1String("phx_join")) {
        handleJoin(*connection, topic, message);
        return;
    }
    const auto join = connection->joins.find(topic);
    if (join == connection->joins.end()) {
        reply(socket, topic, ref, "error", {{"reason", "unmatched topic"}});
        return;
    }
    if (event == QLatin1String("access_token")) {
        // A fresh token extends the join; one that does not verify (expired, forged, signed out)
        // or belongs to someone else ends it, rather than leaving the old token in force.
        const auto caller = m_auth.authenticate(stringField(payload, "access_token").toUtf8());
        if (!caller || !m_auth.sessionActive(*caller)) {
            closeJoin(*connection, topic, QStringLiteral("Invalid JWT: token expired or revoked"));
            return;
        }
        if (join->second.caller && join->second.caller->userId != caller->userId) {
            closeJoin(*connection, topic, QStringLiteral("Invalid JWT: token of another user"));
            return;
        }
        join->second.caller = caller;
        armExpiryTimer();
        return;
    }
    if (event == QLatin1String("phx_leave")) {
        connection->joins.erase(join);
        reply(socket, topic, ref, "ok", ojson::object());
        ojson close;
        close["topic"] = topic.toStdString();
        close["event"] = "phx_close";
        close["payload"] = ojson::object();
        close["ref"] = ref;
        send(socket, close);
        return;
    }
    reply(socket, topic, ref, "error", {{"reason", "unsupported event"}});
}

void RealtimeHub::handleJoin(Connection &connection, const QString &topic,
                             const nlohmann::json &message) {
    QWebSocket *socket = connection.socket.get();
    const nlohmann::json ref = message.contains("ref") ? message["ref"] : nlohmann::json(nullptr);
    if (!topic.startsWith(QLatin1String("realtime:")) || topic.size() > 200) {
        reply(socket, topic, ref, "error", {{"reason", "topic must start with realtime:"}});
        return;
    }
    const auto payloadIt = message.find("payload");
    const nlohmann::json payload = payloadIt != message.end() && payloadIt->is_object()
                                       ? *payloadIt
                                       : nlohmann::json::object();

    Join join;
    join.joinRef = message.contains("join_ref") && message["join_ref"].is_string()
                       ? QString::fromStdString(message["join_ref"].get<std::string>())
                       : QString();
    // A join without a token is allowed (the anonymous key) but sees no rows, like a row policy
    // that matches nobody; a token that does not verify is refused.
    const QString token = stringField(payload, "access_token");
    if (!token.isEmpty()) {
        join.caller = m_auth.authenticate(token.toUtf8());
        if (!join.caller || !m_auth.sessionActive(*join.caller)) {
            reply(socket, topic, ref, "error", {{"reason", "Invalid JWT"}});
            return;
        }
    }

    ojson accepted = ojson::array();
    const nlohmann::json config = payload.value("config", nlohmann::json::object());
    const nlohmann::json changes = config.is_object()
                                       ? config.value("postgres_changes", nlohmann::json::array())
                                       : nlohmann::json::array();
    if (!changes.is_array()) {
        reply(socket, topic, ref, "error", {{"reason", "postgres_changes must be a list"}});
        return;
    }
    for (const auto &entry : changes) {
        if (!entry.is_object()) {
            reply(socket, topic, ref, "error", {{"reason", "invalid postgres_changes entry"}});
            return;
        }
        Change change;
        const QString event = stringField(entry, "event");
        const QString schema = stringField(entry, "schema");
        change.table = stringField(entry, "table");
        change.filter = stringField(entry, "filter");
        const TableSchema::Table *table = TableSchema::find(change.table);
        if ((event != QLatin1String("INSERT") && event != QLatin1String("*")) ||
            schema != QLatin1String("public") || !table || !table->realtime) {
            reply(socket, topic, ref, "error",
                  {{"reason", "Unable to subscribe to changes with given parameters"}});
            return;
        }
        if (!change.filter.isEmpty()) {
            const qsizetype eq = change.filter.indexOf(QLatin1String("=eq."));
            change.filterColumn = eq < 0 ? QString() : change.filter.left(eq);
            change.filterValue = eq < 0 ? QString() : change.filter.mid(eq + 4);
            if (eq < 0 || !table->column(change.filterColumn)) {
                reply(socket, topic, ref, "error",
                      {{"reason", "Unable to subscribe to changes with given parameters"}});
                return;
            }
        }
        change.id = m_nextChangeId++;
        ojson acceptedEntry;
        acceptedEntry["id"] = change.id;
        acceptedEntry["event"] = "INSERT";
        acceptedEntry["schema"] = "public";
        acceptedEntry["table"] = change.table.toStdString();
        if (!change.filter.isEmpty())
            acceptedEntry["filter"] = change.filter.toStdString();
        accepted.push_back(std::move(acceptedEntry));
        join.changes.push_back(std::move(change));
    }
    connection.joins[topic] = std::move(join);
    armExpiryTimer();
    reply(socket, topic, ref, "ok", {{"postgres_changes", accepted}});

    ojson system;
    system["topic"] = topic.toStdString();
    system["event"] = "system";
    system["payload"] = {{"channel", topic.mid(9).toStdString()},
                         {"extension", "postgres_changes"},
                         {"message", "Subscribed to PostgreSQL"},
                         {"status", "ok"}};
    system["ref"] = nullptr;
    send(socket, system);
}

void RealtimeHub::closeJoin(Connection &connection, const QString &topic, const QString &reason) {
    connection.joins.erase(topic);
    QWebSocket *socket = connection.socket.get();
    ojson system;
    system["topic"] = topic.toStdString();
    system["event"] = "system";
    system["payload"] = {{"channel", topic.mid(9).toStdString()},
                         {"extension", "system"},
                         {"message", reason.toStdString()},
                         {"status", "error"}};
    system["ref"] = nullptr;
    send(socket, system);
    ojson close;
    close["topic"] = topic.toStdString();
    close["event"] = "phx_close";
    close["payload"] = ojson::object();
    close["ref"] = nullptr;
    send(socket, close);
}

void RealtimeHub::revalidate() {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (auto &connection : m_connections) {
        QStringList ended;
        QStringList revoked;
        for (const auto &[topic, join] : connection->joins) {
            if (!join.caller)
                continue;
            if (join.caller->expiresAt <= now)
                ended << topic;
            else if (!m_auth.sessionActive(*join.caller))
                revoked << topic;
        }
        for (const QString &topic : ended)
            closeJoin(*connection, topic, QStringLiteral("Token has expired"));
        for (const QString &topic : revoked)
            closeJoin(*connection, topic, QStringLiteral("Token has been revoked (signed out)"));
    }
    armExpiryTimer();
}

void RealtimeHub::armExpiryTimer() {
    qint64 next = 0;
    for (const auto &connection : m_connections) {
        for (const auto &[topic, join] : connection->joins) {
            if (join.caller && (next == 0 || join.caller->expiresAt < next))
                next = join.caller->expiresAt;
        }
    }
    if (next == 0) {
        m_expiryTimer->stop();
        return;
    }
    // A token is refused from its "exp" second on; a day at most, so the interval fits an int.
    const qint64 wait = next * 1000 - QDateTime::currentMSecsSinceEpoch();
    m_expiryTimer->start(int(std::clamp<qint64>(wait, 0, 24 * 3600 * 1000)));
}

void RealtimeHub::publish(const InsertedRow &inserted) {
    revalidate();
    const TableSchema::Table &table = *inserted.table;
    const QString owner = filterText(inserted.row.value(table.ownerColumn.toStdString(), ojson()));
    ojson columns = ojson::array();
    for (const auto &c : table.columns)
        columns.push_back({{"name", c.name.toStdString()}, {"type", "text"}});
    const std::string commitTimestamp =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();

    for (const auto &connection : m_connections) {
        for (const auto &[topic, join] : connection->joins) {
            if (!join.caller || join.caller->userId != owner)
                continue;
            ojson ids = ojson::array();
            for (const Change &change : join.changes) {
                if (change.table != table.name)
                    continue;
                if (!change.filterColumn.isEmpty() &&
                    filterText(inserted.row.value(change.filterColumn.toStdString(), ojson())) !=
                        change.filterValue)
                    continue;
                ids.push_back(change.id);
            }
            if (ids.empty())
                continue;
            ojson data;
            data["columns"] = columns;
            data["commit_timestamp"] = commitTimestamp;
            data["errors"] = nullptr;
            data["record"] = inserted.row;
            data["schema"] = "public";
            data["table"] = table.name.toStdString();
            data["type"] = "INSERT";
            ojson message;
            message["topic"] = topic.toStdString();
            message["event"] = "postgres_changes";
            message["payload"] = {{"ids", ids}, {"data", data}};
            message["ref"] = nullptr;
            send(connection->socket.get(), message);
        }
    }
}

} // namespace pelto::devbackend
