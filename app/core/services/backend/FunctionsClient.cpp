#include "FunctionsClient.h"

#include "AuthClient.h"
#include "BackendError.h"
#include "HttpClient.h"

#include <QNetworkRequest>
#include <QPointer>

namespace pelto::backend {

FunctionsClient::FunctionsClient(BackendConfig config, HttpClient *http, AuthClient *auth,
                                 QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_http(http)
    , m_auth(auth) {}

QCoro::Task<FunctionsClient::Response> FunctionsClient::invoke(QString name,
                                                               nlohmann::ordered_json body) {
    QPointer<FunctionsClient> self(this);
    QString token = co_await m_auth->accessToken();
    if (!self)
        throw BackendError(BackendError::Kind::Transport, 0,
                           QStringLiteral("The backend client was shut down"));
    if (token.isEmpty())
        token = m_config.publishableKey;
    QNetworkRequest request(m_config.functionsUrl(name));
    request.setRawHeader("apikey", m_config.publishableKey.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray payload = QByteArray::fromStdString(body.dump());
    const HttpResponse response =
        co_await m_http->send(QByteArrayLiteral("POST"), request, payload);
    if (!response.ok())
        throw BackendError(BackendError::Kind::Function, response.status, response.errorMessage(),
                           response.errorCode());
    co_return Response{response.status, response.body, response.contentType};
}

} // namespace pelto::backend
