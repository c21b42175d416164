#pragma once

#include "BackendConfig.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>

#include <nlohmann/json.hpp>

namespace pelto::backend {

class AuthClient;
class HttpClient;

// The /functions/v1 side of the client: POSTs a JSON body to an edge function with the key and
// the user's token. A 2xx answer comes back whole (status, body, content type), so the caller
// can judge a 2xx that is not 200; any other status throws BackendError (Function) with the
// function's own error text and the status. Lives on the UI thread.
class FunctionsClient : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
    };

    FunctionsClient(BackendConfig config, HttpClient *http, AuthClient *auth,
                    QObject *parent = nullptr);

    QCoro::Task<Response> invoke(QString name, nlohmann::ordered_json body);

private:
    BackendConfig m_config;
    HttpClient *m_http;
    AuthClient *m_auth;
};

} // namespace pelto::backend
