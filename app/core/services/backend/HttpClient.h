#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>

namespace pelto::backend {

// One answer, whatever its status.
struct HttpResponse {
    int status = 0;
    QByteArray body;
    QByteArray contentType;

    bool ok() const { return status >= 200 && status < 300; }
    // The body as JSON; discarded (is_discarded()) when it is not JSON.
    nlohmann::ordered_json json() const;
    // The server's error text from the body's usual fields, else the body, else the status.
    QString errorMessage() const;
    QString errorCode() const;
};

// The client's one QNetworkAccessManager and the request/answer step every endpoint uses: every
// request has a time limit and a transport failure becomes a BackendError. Requests and answers
// are never logged (they carry tokens). Lives on the UI thread.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // Sends and waits for the whole answer. Throws BackendError (Transport or Timeout) when no
    // HTTP answer arrived; any HTTP status is returned.
    QCoro::Task<HttpResponse> send(QByteArray method, QNetworkRequest request, QByteArray body);

private:
    QNetworkAccessManager m_nam;
    std::chrono::milliseconds m_timeout{15000};
};

} // namespace pelto::backend
