#include "RestClient.h"

#include "AuthClient.h"
#include "BackendError.h"
#include "HttpClient.h"

#include <QPointer>

namespace pelto::backend {

namespace {

using ojson = nlohmann::ordered_json;

BackendError restError(const HttpResponse &response) {
    return BackendError(BackendError::Kind::Rest, response.status, response.errorMessage(),
                        response.errorCode());
}

ojson parsed(const HttpResponse &response) {
    if (response.body.trimmed().isEmpty())
        return nullptr;
    auto json = response.json();
    if (json.is_discarded())
        throw BackendError(BackendError::Kind::Protocol, response.status,
                           QStringLiteral("The server answered with something that is not JSON"));
    return json;
}

QByteArray preferFor(RestClient::Returning returning) {
    return returning == RestClient::Returning::Nothing ? QByteArrayLiteral("return=minimal")
                                                       : QByteArrayLiteral("return=representation");
}

} // namespace

RestClient::RestClient(BackendConfig config, HttpClient *http, AuthClient *auth, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_http(http)
    , m_auth(auth) {}

QCoro::Task<HttpResponse> RestClient::send(QByteArray method, QString path, QString query,
                                           QByteArray prefer, bool singleObject, QByteArray body) {
    QPointer<RestClient> self(this);
    QString token = co_await m_auth->accessToken();
    if (!self)
        throw BackendError(BackendError::Kind::Transport, 0,
                           QStringLiteral("The backend client was shut down"));
    if (token.isEmpty())
        token = m_config.publishableKey;
    QUrl url = m_config.restUrl(path);
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("apikey", m_config.publishableKey.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept", singleObject
                                       ? QByteArrayLiteral("application/vnd.pgrst.object+json")
                                       : QByteArrayLiteral("application/json"));
    if (!body.isNull())
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
    if (!prefer.isEmpty())
        request.setRawHeader("Prefer", prefer);
    HttpResponse response = co_await m_http->send(method, request, body);
    if (!response.ok())
        throw restError(response);
    co_return response;
}

QCoro::Task<nlohmann::ordered_json> RestClient::select(RestQuery query) {
    const HttpResponse response =
        co_await send(QByteArrayLiteral("GET"), query.table(), query.toQueryString(), QByteArray(),
                      false, QByteArray());
    co_return parsed(response);
}

QCoro::Task<nlohmann::ordered_json> RestClient::selectSingle(RestQuery query) {
    const HttpResponse response =
        co_await send(QByteArrayLiteral("GET"), query.table(), query.toQueryString(), QByteArray(),
                      true, QByteArray());
    co_return parsed(response);
}

QCoro::Task<std::optional<nlohmann::ordered_json>> RestClient::selectMaybeSingle(RestQuery query) {
    const ojson rows = co_await select(std::move(query));
    if (!rows.is_array() || rows.size() > 1)
        throw BackendError(BackendError::Kind::Rest, 406,
                           QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                           QStringLiteral("PGRST116"));
    if (rows.empty())
        co_return std::nullopt;
    co_return rows.at(0);
}

QCoro::Task<nlohmann::ordered_json> RestClient::insert(QString table, nlohmann::ordered_json rows,
                                                       Returning returning) {
    const QByteArray body = QByteArray::fromStdString(rows.dump());
    const HttpResponse response =
        co_await send(QByteArrayLiteral("POST"), table, QString(), preferFor(returning),
                      returning == Returning::SingleRow, body);
    co_return parsed(response);
}

QCoro::Task<nlohmann::ordered_json> RestClient::upsert(QString table, nlohmann::ordered_json rows,
                                                       QString onConflict, Returning returning) {
    const QByteArray body = QByteArray::fromStdString(rows.dump());
    const QByteArray prefer = "resolution=merge-duplicates," + preferFor(returning);
    const QString query =
        onConflict.isEmpty()
            ? QString()
            : QStringLiteral("on_conflict=") +
                  QString::fromLatin1(QUrl::toPercentEncoding(onConflict, QByteArrayLiteral(",")));
    const HttpResponse response = co_await send(QByteArrayLiteral("POST"), table, query, prefer,
                                                returning == Returning::SingleRow, body);
    co_return parsed(response);
}

QCoro::Task<nlohmann::ordered_json>
RestClient::update(RestQuery filter, nlohmann::ordered_json values, Returning returning) {
    const QByteArray body = QByteArray::fromStdString(values.dump());
    const HttpResponse response =
        co_await send(QByteArrayLiteral("PATCH"), filter.table(), filter.toQueryString(),
                      preferFor(returning), returning == Returning::SingleRow, body);
    co_return parsed(response);
}

QCoro::Task<nlohmann::ordered_json> RestClient::rpc(QString name, nlohmann::ordered_json args) {
    const QByteArray body =
        QByteArray::fromStdString((args.is_null() ? ojson::object() : args).dump());
    const HttpResponse response =
        co_await send(QByteArrayLiteral("POST"), QStringLiteral("rpc/") + name, QString(),
                      QByteArray(), false, body);
    co_return parsed(response);
}

} // namespace pelto::backend
