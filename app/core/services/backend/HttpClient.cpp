#include "HttpClient.h"

#include "BackendError.h"
#include "JsonText.h"

#include "core/async/NextSignal.h"

#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace pelto::backend {

namespace {

struct DeleteLater {
    void operator()(QNetworkReply *reply) const {
        if (reply)
            reply->deleteLater();
    }
};

} // namespace

nlohmann::ordered_json HttpResponse::json() const {
    return nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
}

QString HttpResponse::errorMessage() const {
    const auto parsed = json();
    if (parsed.is_object()) {
        // The auth service says "msg" (older versions "error_description"), the REST layer and
        // realtime "message", edge functions usually "error".
        for (const char *key : {"msg", "message", "error_description", "error"}) {
            const QString text = jsonText(parsed, key);
            if (!text.isEmpty())
                return text;
        }
    }
    const QString text = QString::fromUtf8(body).trimmed();
    if (!text.isEmpty() && text.size() <= 500)
        return text;
    return QStringLiteral("HTTP status %1").arg(status);
}

QString HttpResponse::errorCode() const {
    const auto parsed = json();
    if (!parsed.is_object())
        return {};
    for (const char *key : {"error_code", "code"}) {
        const auto it = parsed.find(key);
        if (it != parsed.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return {};
}

HttpClient::HttpClient(QObject *parent)
    : QObject(parent) {
    m_nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QCoro::Task<HttpResponse> HttpClient::send(QByteArray method, QNetworkRequest request,
                                           QByteArray body) {
    QPointer<HttpClient> self(this);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        m_nam.sendCustomRequest(request, method, body));
    const std::chrono::milliseconds limit = m_timeout;
    // Not QCoro's waitForFinished(limit): when the limit and the answer meet in one pass of a
    // busy UI thread, its queued "finished" call runs against a wait that is already gone.
    if (!reply->isFinished())
        co_await async::nextSignal(reply.get(), &QNetworkReply::finished, limit);
    if (!self) {
        (void)reply.release();
        throw BackendError(BackendError::Kind::Transport, 0,
                           QStringLiteral("The backend client was shut down"));
    }
    if (!reply->isFinished()) {
        reply->abort();
        throw BackendError(BackendError::Kind::Timeout, 0,
                           QStringLiteral("The backend did not answer in time"));
    }
    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (response.status == 0)
        throw BackendError(BackendError::Kind::Transport, 0, reply->errorString());
    response.body = reply->readAll();
    response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    co_return response;
}

} // namespace pelto::backend
