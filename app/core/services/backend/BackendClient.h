#pragma once

#include "AuthClient.h"
#include "BackendConfig.h"
#include "FunctionsClient.h"
#include "HttpClient.h"
#include "RealtimeChannel.h"
#include "RealtimeClient.h"
#include "RestClient.h"

#include <QObject>
#include <QUrl>

namespace pelto::platform {
class Clock;
class Preferences;
} // namespace pelto::platform

namespace pelto::backend {

// The App's client of the hosted backend: one per process, set up at start-up before the first
// screen. Owns the HTTP client and the auth, REST, functions and realtime parts, and keeps the
// realtime socket's token in step with the session. Lives on the UI thread.
class BackendClient : public QObject {
    Q_OBJECT
public:
    BackendClient(BackendConfig config, platform::Preferences *preferences, platform::Clock *clock,
                  QObject *parent = nullptr);
    ~BackendClient() override;

    // Checks the configuration (throws BackendError) and restores the stored session; waits for
    // no network, so an offline machine starts as fast as an online one.
    void setUp();

    const BackendConfig &config() const { return m_config; }
    HttpClient *http() { return &m_http; }
    AuthClient *auth() { return &m_auth; }
    RestClient *rest() { return &m_rest; }
    FunctionsClient *functions() { return &m_functions; }
    RealtimeClient *realtime() { return &m_realtime; }

    // A login-callback link delivered from outside (the host): completes a pending provider
    // sign-in. Failures are logged without the link, which carries the code.
    void acceptLoginCallback(const QUrl &url);

signals:
    // A login-callback link of ours could not sign in (an error from the provider, no code, a
    // code the server refused), so a provider sign-in waiting for it can stop waiting.
    void loginCallbackFailed(const QString &message);

private:
    QCoro::Task<void> completeLoginCallback(QUrl url);

    BackendConfig m_config;
    HttpClient m_http;
    AuthClient m_auth;
    RestClient m_rest;
    FunctionsClient m_functions;
    RealtimeClient m_realtime;
};

} // namespace pelto::backend
