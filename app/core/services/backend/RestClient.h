#pragma once

#include "BackendConfig.h"
#include "RestQuery.h"

#include <QCoro/QCoroTask>
#include <QNetworkRequest>
#include <QObject>

#include <nlohmann/json.hpp>

#include <optional>

namespace pelto::backend {

class AuthClient;
class HttpClient;
struct HttpResponse;

// The /rest/v1 side of the client: table reads, inserts, updates, upserts and remote procedures,
// sent with the publishable key and the signed-in user's token (the key alone when signed out).
// Rows travel as nlohmann::ordered_json so the column order of a write is the order it was
// built in. A refusal throws BackendError (Rest) with the server's message. Lives on the UI
// thread.
class RestClient : public QObject {
    Q_OBJECT
public:
    // What a write asks the server to send back.
    enum class Returning { Nothing, Rows, SingleRow };

    RestClient(BackendConfig config, HttpClient *http, AuthClient *auth, QObject *parent = nullptr);

    // The matching rows (a JSON array).
    QCoro::Task<nlohmann::ordered_json> select(RestQuery query);
    // Exactly one row (an object); anything else fails.
    QCoro::Task<nlohmann::ordered_json> selectSingle(RestQuery query);
    // At most one row; more than one fails.
    QCoro::Task<std::optional<nlohmann::ordered_json>> selectMaybeSingle(RestQuery query);

    // `rows` is an object or an array of objects. Answers with the written rows (an array), one
    // row (an object) or null, as `returning` asks.
    QCoro::Task<nlohmann::ordered_json> insert(QString table, nlohmann::ordered_json rows,
                                               Returning returning = Returning::Nothing);
    // Merges into an existing row that has the same `onConflict` columns (a comma list; empty
    // names no target, so the table's primary key decides).
    QCoro::Task<nlohmann::ordered_json> upsert(QString table, nlohmann::ordered_json rows,
                                               QString onConflict,
                                               Returning returning = Returning::Nothing);
    // Sets `values` on every row the query's filters match.
    QCoro::Task<nlohmann::ordered_json> update(RestQuery filter, nlohmann::ordered_json values,
                                               Returning returning = Returning::Nothing);
    // POST /rest/v1/rpc/<name>; the function's answer, or null for a function without one.
    QCoro::Task<nlohmann::ordered_json> rpc(QString name, nlohmann::ordered_json args);

private:
    QCoro::Task<HttpResponse> send(QByteArray method, QString path, QString query,
                                   QByteArray prefer, bool singleObject, QByteArray body);

    BackendConfig m_config;
    HttpClient *m_http;
    AuthClient *m_auth;
};

} // namespace pelto::backend
