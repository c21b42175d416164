// The backend's sign-in endpoints and the session they hand out: restoring the stored session,
// refreshing it before it runs out, and each grant (password, sign-up, the browser's code, the
// login link's callback), update and sign-out. Over 400 lines because every grant shares the
// session bookkeeping in this file (store, events, the refresh timer); split apart, each piece
// would need that bookkeeping open to it.

#include "AuthClient.h"

#include "BackendError.h"
#include "HttpClient.h"
#include "core/async/NextSignal.h"
#include "core/platform/Clock.h"
#include "core/platform/Preferences.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace pelto::backend {

namespace {

using ojson = nlohmann::ordered_json;

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
// A token this close to its end is renewed before a request uses it.
constexpr qint64 kExpiryLeewaySeconds = 10;

QByteArray jsonBody(const ojson &value) {
    return QByteArray::fromStdString(value.dump());
}

QString newCodeVerifier() {
    QByteArray bytes(64, Qt::Uninitialized);
    for (auto &b : bytes)
        b = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toBase64(kBase64Url));
}

QString codeChallenge(const QString &verifier) {
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(kBase64Url));
}

BackendError authError(const HttpResponse &response) {
    return BackendError(BackendError::Kind::Auth, response.status, response.errorMessage(),
                        response.errorCode());
}

bool refusedByServer(const BackendError &error) {
    return error.kind() == BackendError::Kind::Auth && error.status() >= 400 &&
           error.status() < 500;
}

} // namespace

AuthClient::AuthClient(BackendConfig config, HttpClient *http, platform::Preferences *preferences,
                       platform::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_http(http)
    , m_preferences(preferences)
    , m_clock(clock)
    , m_refreshTimer(clock->createTimer()) {
    connect(m_refreshTimer.get(), &platform::Timer::timeout, this, [this] { autoRefresh(); });
}

AuthClient::~AuthClient() = default;

qint64 AuthClient::nowSeconds() const {
    return m_clock->nowUtc().toSecsSinceEpoch();
}

static QNetworkRequest authRequest(const BackendConfig &config, const QUrl &url,
                                   const QString &bearer) {
    QNetworkRequest request(url);
    request.setRawHeader("apikey", config.publishableKey.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    return request;
}

void AuthClient::restoreSession() {
    const auto stored = m_preferences->getString(QString::fromLatin1(kSessionKey));
    std::optional<AuthSession> session;
    if (stored) {
        const auto json = ojson::parse(stored->toStdString(), nullptr, false);
        session = AuthSession::fromJson(json, nowSeconds());
        if (!session) {
            qWarning().noquote()
                << "Backend: stored session could not be read; starting signed out";
            m_preferences->remove(QString::fromLatin1(kSessionKey));
        }
    }
    m_session = session;
    emitEvent(AuthEvent{AuthEvent::Kind::InitialSession, m_session});
    scheduleRefresh();
}

QMetaObject::Connection AuthClient::subscribe(QObject *context,
                                              std::function<void(const AuthEvent &)> listener) {
    listener(m_latest);
    return connect(this, &AuthClient::authStateChanged, context, std::move(listener));
}

void AuthClient::emitEvent(AuthEvent event) {
    m_latest = event;
    emit authStateChanged(m_latest);
}

void AuthClient::setSession(const AuthSession &session, AuthEvent::Kind kind) {
    m_session = session;
    m_preferences->setString(QString::fromLatin1(kSessionKey),
                             QString::fromStdString(session.toJson().dump()));
    scheduleRefresh();
    emitEvent(AuthEvent{kind, m_session});
}

void AuthClient::clearSession() {
    m_session.reset();
    m_refreshTimer->stop();
    m_preferences->remove(QString::fromLatin1(kSessionKey));
}

void AuthClient::scheduleRefresh() {
    m_refreshTimer->stop();
    if (!m_session)
        return;
    // A token that lives shorter than twice the margin is renewed at half its life, so a short
    // lifetime cannot turn into a renewal loop.
    const qint64 margin =
        std::min<qint64>(kRefreshMargin.count(), std::max<qint64>(m_session->expiresIn / 2, 1));
    const qint64 due = m_session->expiresAt - margin - nowSeconds();
    if (due <= 0) {
        // A renewal that hands over a session already due (a local clock ahead of the
        // server's) starts no second one, which would only wait for the first to finish; the
        // next accessToken() renews it.
        if (!m_refreshing)
            autoRefresh();
        return;
    }
    m_refreshTimer->start(std::chrono::seconds(due), false);
}

QCoro::Task<void> AuthClient::autoRefresh() {
    QPointer<AuthClient> self(this);
    if (!m_session)
        co_return;
    try {
        co_await refreshSession();
    } catch (const BackendError &error) {
        if (!self)
            co_return;
        if (refusedByServer(error)) {
            qWarning().noquote() << "Backend: the session could not be renewed (" << error.message()
                                 << "); signed out";
            clearSession();
            emitEvent(AuthEvent{AuthEvent::Kind::SignedOut, std::nullopt});
        } else {
            qWarning().noquote() << "Backend: session renewal failed, retrying later:"
                                 << error.message();
            if (m_session)
                m_refreshTimer->start(kRefreshRetry, false);
        }
    } catch (const std::exception &error) {
        if (self)
            qWarning().noquote() << "Backend: session renewal failed:" << error.what();
    }
}

QCoro::Task<AuthSession> AuthClient::refreshSession() {
    QPointer<AuthClient> self(this);
    if (!m_session)
        throw BackendError(BackendError::Kind::Auth, 0, QStringLiteral("Auth session missing!"));
    if (m_refreshing) {
        const auto limit = m_http->timeout() + std::chrono::seconds(1);
        co_await pelto::async::nextSignal(this, &AuthClient::refreshFinished, limit);
        if (!self || !m_session)
            throw BackendError(BackendError::Kind::Auth, 0,
                               QStringLiteral("Auth session missing!"));
        // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
        co_return AuthSession(*m_session);
    }
    m_refreshing = true;
    const QString token = m_session->refreshToken;
    try {
        AuthSession session = co_await runRefresh(token);
        if (self) {
            m_refreshing = false;
            emit refreshFinished();
        }
        co_return session;
    } catch (...) {
        if (self) {
            m_refreshing = false;
            emit refreshFinished();
        }
        throw;
    }
}

QCoro::Task<AuthSession> AuthClient::runRefresh(QString refreshToken) {
    QPointer<AuthClient> self(this);
    ojson body;
    body["refresh_token"] = refreshToken.toStdString();
    const QByteArray payload = jsonBody(body);
    AuthSession session = co_await requestSession(QStringLiteral("refresh_token"), payload);
    if (!self)
        co_return session;
    // Signed out (or signed in anew) while the renewal was on its way: keep the newer state.
    if (!m_session || m_session->refreshToken != refreshToken)
        throw BackendError(BackendError::Kind::Auth, 0,
                           QStringLiteral("The session changed while it was being renewed"));
    setSession(session, AuthEvent::Kind::TokenRefreshed);
    co_return session;
}

QCoro::Task<AuthSession> AuthClient::requestSession(QString grantType, QByteArray body) {
    QUrl url = m_config.authUrl(QStringLiteral("/token"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("grant_type"), grantType);
    url.setQuery(query);
    const QNetworkRequest request = authRequest(m_config, url, QString());
    const HttpResponse response = co_await m_http->send(QByteArrayLiteral("POST"), request, body);
    if (!response.ok())
        throw authError(response);
    const auto session = AuthSession::fromJson(response.json(), nowSeconds());
    if (!session)
        throw BackendError(BackendError::Kind::Protocol, response.status,
                           QStringLiteral("The auth service answered without a session"));
    co_return *session;
}

QCoro::Task<AuthSession> AuthClient::signInWithPassword(QString email, QString password) {
    QPointer<AuthClient> self(this);
    ojson body;
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    const QByteArray payload = jsonBody(body);
    AuthSession session = co_await requestSession(QStringLiteral("password"), payload);
    if (self)
        setSession(session, AuthEvent::Kind::SignedIn);
    co_return session;
}

QCoro::Task<std::optional<AuthSession>> AuthClient::signUp(QString email, QString password,
                                                           nlohmann::ordered_json metadata) {
    QPointer<AuthClient> self(this);
    ojson body;
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    body["data"] = metadata.is_object() ? metadata : ojson::object();
    const QByteArray payload = jsonBody(body);
    const QNetworkRequest request =
        authRequest(m_config, m_config.authUrl(QStringLiteral("/signup")), QString());
    const HttpResponse response =
        co_await m_http->send(QByteArrayLiteral("POST"), request, payload);
    if (!response.ok())
        throw authError(response);
    const auto json = response.json();
    if (!json.is_object())
        throw BackendError(BackendError::Kind::Protocol, response.status,
                           QStringLiteral("The auth service answered with something unreadable"));
    if (!json.contains("access_token"))
        co_return std::nullopt;
    const auto session = AuthSession::fromJson(json, nowSeconds());
    if (!session)
        throw BackendError(BackendError::Kind::Protocol, response.status,
                           QStringLiteral("The auth service answered without a session"));
    if (self)
        setSession(*session, AuthEvent::Kind::SignedIn);
    co_return session;
}

QCoro::Task<void> AuthClient::resetPasswordForEmail(QString email) {
    ojson body;
    body["email"] = email.toStdString();
    const QByteArray payload = jsonBody(body);
    const QNetworkRequest request =
        authRequest(m_config, m_config.authUrl(QStringLiteral("/recover")), QString());
    const HttpResponse response =
        co_await m_http->send(QByteArrayLiteral("POST"), request, payload);
    if (!response.ok())
        throw authError(response);
}

QUrl AuthClient::authorizeUrl(QString provider, QUrl redirectTo) {
    const QString verifier = newCodeVerifier();
    m_preferences->setString(QString::fromLatin1(kCodeVerifierKey), verifier);
    const QList<QPair<QString, QString>> items = {
        {QStringLiteral("provider"), provider},
        {QStringLiteral("redirect_to"), redirectTo.toString(QUrl::FullyEncoded)},
        {QStringLiteral("flow_type"), QStringLiteral("pkce")},
        {QStringLiteral("code_challenge"), codeChallenge(verifier)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("s256")}};
    QStringList parts;
    for (const auto &[key, value] : items)
        parts << key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    QUrl url = m_config.authUrl(QStringLiteral("/authorize"));
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QCoro::Task<AuthSession> AuthClient::exchangeCodeForSession(QString authCode) {
    QPointer<AuthClient> self(this);
    const QString key = QString::fromLatin1(kCodeVerifierKey);
    const auto verifier = m_preferences->getString(key);
    if (!verifier || verifier->isEmpty())
        throw BackendError(BackendError::Kind::Auth, 0,
                           QStringLiteral("PKCE code verifier not found in storage. The sign-in "
                                          "was started elsewhere or the storage was cleared."));
    // One exchange per verifier, whatever its outcome: the code is spent either way.
    m_preferences->remove(key);
    ojson body;
    body["auth_code"] = authCode.toStdString();
    body["code_verifier"] = verifier->toStdString();
    const QByteArray payload = jsonBody(body);
    AuthSession session = co_await requestSession(QStringLiteral("pkce"), payload);
    if (self)
        setSession(session, AuthEvent::Kind::SignedIn);
    co_return session;
}

QCoro::Task<std::optional<AuthSession>> AuthClient::handleLoginCallback(QUrl url) {
    const QUrl callback = BackendConfig::loginCallbackUrl();
    if (url.scheme().compare(callback.scheme(), Qt::CaseInsensitive) != 0 ||
        url.host().compare(callback.host(), Qt::CaseInsensitive) != 0)
        co_return std::nullopt;
    // Errors come back in the query, or in the fragment when the provider used implicit style.
    for (const QUrlQuery &part : {QUrlQuery(url), QUrlQuery(url.fragment())}) {
        QString description =
            part.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
        if (description.isEmpty())
            description = part.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        if (!description.isEmpty()) {
            description.replace(QLatin1Char('+'), QLatin1Char(' '));
            throw BackendError(BackendError::Kind::Auth, 0, description);
        }
    }
    const QString code = QUrlQuery(url).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        throw BackendError(BackendError::Kind::Auth, 0,
                           QStringLiteral("The login link carried no code"));
    AuthSession session = co_await exchangeCodeForSession(code);
    co_return session;
}

QCoro::Task<AuthUser> AuthClient::updateUser(nlohmann::ordered_json attributes) {
    QPointer<AuthClient> self(this);
    const QString token = co_await accessToken();
    if (token.isEmpty())
        throw BackendError(BackendError::Kind::Auth, 0, QStringLiteral("Auth session missing!"));
    const QByteArray payload = jsonBody(attributes);
    const QNetworkRequest request =
        authRequest(m_config, m_config.authUrl(QStringLiteral("/user")), token);
    const HttpResponse response = co_await m_http->send(QByteArrayLiteral("PUT"), request, payload);
    if (!response.ok())
        throw authError(response);
    const auto user = AuthUser::fromJson(response.json());
    if (!user)
        throw BackendError(BackendError::Kind::Protocol, response.status,
                           QStringLiteral("The auth service answered without a user"));
    if (self && m_session && m_session->user.id == user->id) {
        AuthSession next = *m_session;
        next.user = *user;
        setSession(next, AuthEvent::Kind::UserUpdated);
    }
    co_return *user;
}

QCoro::Task<void> AuthClient::signOut() {
    const QString token = m_session ? m_session->accessToken : QString();
    clearSession();
    m_preferences->remove(QString::fromLatin1(kCodeVerifierKey));
    emitEvent(AuthEvent{AuthEvent::Kind::SignedOut, std::nullopt});
    if (token.isEmpty())
        co_return;
    QUrl url = m_config.authUrl(QStringLiteral("/logout"));
    url.setQuery(QStringLiteral("scope=local"));
    const QNetworkRequest request = authRequest(m_config, url, token);
    try {
        const HttpResponse response =
            co_await m_http->send(QByteArrayLiteral("POST"), request, QByteArray());
        // 401/404: the server no longer knows the session, which is what we wanted.
        if (!response.ok() && response.status != 401 && response.status != 404)
            qWarning().noquote() << "Backend: sign-out request failed:" << response.errorMessage();
    } catch (const BackendError &error) {
        qWarning().noquote() << "Backend: sign-out request failed:" << error.message();
    }
}

QCoro::Task<QString> AuthClient::accessToken() {
    QPointer<AuthClient> self(this);
    if (!m_session)
        co_return QString();
    if (m_session->expiresAt - nowSeconds() > kExpiryLeewaySeconds)
        co_return QString(m_session->accessToken);
    try {
        co_await refreshSession();
    } catch (const BackendError &error) {
        if (!self || !refusedByServer(error))
            throw;
        clearSession();
        emitEvent(AuthEvent{AuthEvent::Kind::SignedOut, std::nullopt});
        co_return QString();
    }
    if (!self || !m_session)
        co_return QString();
    co_return QString(m_session->accessToken);
}

} // namespace pelto::backend
