#pragma once

#include "AuthEvent.h"
#include "AuthSession.h"
#include "BackendConfig.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace pelto::platform {
class Clock;
class Preferences;
class Timer;
} // namespace pelto::platform

namespace pelto::backend {

class HttpClient;

// The /auth/v1 side of the client. Owns the current session, keeps it in the preferences store
// (one key) and renews it shortly before the access token expires; owns the PKCE verifier of a
// pending provider sign-in; publishes every change of the signed-in state. Lives on the UI
// thread; readers are the REST, functions and realtime parts (for the token) and the App.
class AuthClient : public QObject {
    Q_OBJECT
public:
    // Keys in the preferences store.
    static constexpr auto kSessionKey = "supabase.auth.token";
    static constexpr auto kCodeVerifierKey = "supabase.auth.token-code-verifier";
    // How long before expiry the access token is renewed.
    static constexpr std::chrono::seconds kRefreshMargin{60};
    // When a renewal failed for lack of a network, the next try.
    static constexpr std::chrono::seconds kRefreshRetry{15};

    AuthClient(BackendConfig config, HttpClient *http, platform::Preferences *preferences,
               platform::Clock *clock, QObject *parent = nullptr);
    ~AuthClient() override;

    // Makes the stored session current without any network wait and emits the initial-session
    // event (with or without a session); then renews it in the background when it is due.
    void restoreSession();

    std::optional<AuthSession> currentSession() const { return m_session; }
    AuthEvent latestEvent() const { return m_latest; }
    // Calls `listener` at once with the latest event, then with every later one while `context`
    // lives. Disconnect the returned connection to stop listening.
    QMetaObject::Connection subscribe(QObject *context,
                                      std::function<void(const AuthEvent &)> listener);

    QCoro::Task<AuthSession> signInWithPassword(QString email, QString password);
    // Creates the account with the user metadata; none when the backend wants the address
    // confirmed first.
    QCoro::Task<std::optional<AuthSession>> signUp(QString email, QString password,
                                                   nlohmann::ordered_json metadata);
    QCoro::Task<void> resetPasswordForEmail(QString email);
    // The provider sign-in address for the browser; stores a fresh PKCE verifier first.
    QUrl authorizeUrl(QString provider, QUrl redirectTo);
    // Trades the code of a provider sign-in for a session, with the stored verifier.
    QCoro::Task<AuthSession> exchangeCodeForSession(QString authCode);
    // A login-callback link from outside: none when it is not ours; otherwise the new session
    // (or the error the link or the exchange carried).
    QCoro::Task<std::optional<AuthSession>> handleLoginCallback(QUrl url);
    // Renews the session now with its refresh token.
    QCoro::Task<AuthSession> refreshSession();
    // PUT /user with e.g. {"data": {...}} (user metadata).
    QCoro::Task<AuthUser> updateUser(nlohmann::ordered_json attributes);
    // Local scope: forgets the session and the verifier, emits signed-out, then asks the backend
    // to end this device's session (its answer does not matter).
    QCoro::Task<void> signOut();
    // A token for a request: the session's, renewed first when it has (almost) expired; empty
    // without a session.
    QCoro::Task<QString> accessToken();

signals:
    void authStateChanged(const pelto::backend::AuthEvent &event);

private:
    QCoro::Task<AuthSession> requestSession(QString grantType, QByteArray body);
    QCoro::Task<AuthSession> runRefresh(QString refreshToken);
    QCoro::Task<void> autoRefresh();
    void setSession(const AuthSession &session, AuthEvent::Kind kind);
    void clearSession();
    void emitEvent(AuthEvent event);
    void scheduleRefresh();
    qint64 nowSeconds() const;

    BackendConfig m_config;
    HttpClient *m_http;
    platform::Preferences *m_preferences;
    platform::Clock *m_clock;
    std::unique_ptr<platform::Timer> m_refreshTimer;
    std::optional<AuthSession> m_session;
    AuthEvent m_latest;
    // One renewal at a time: a second caller waits for the first (refresh tokens rotate).
    bool m_refreshing = false;

signals:
    void refreshFinished();
};

} // namespace pelto::backend
