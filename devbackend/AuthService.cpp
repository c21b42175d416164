#include "AuthService.h"

#include "DevLog.h"
#include "JsonFields.h"
#include "SqliteDatabase.h"
#include "TableSchema.h"
#include "TokenSigner.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QTextStream>
#include <QUuid>

namespace pelto::devbackend {

namespace {

using ojson = nlohmann::ordered_json;

constexpr auto kPbkdf2Iterations = 20000;
constexpr auto kMinPasswordLength = 6;
constexpr auto kFlowStateSeconds = 300;
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QString nowIso() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

qint64 nowSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

QString randomToken(int bytes) {
    return QString::fromLatin1(randomBytes(bytes).toBase64(kBase64Url));
}

// Refresh tokens, auth codes and confirmation tokens are kept only as digests.
QString digest(const QString &secret) {
    return QString::fromLatin1(
        QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString hashPassword(const QString &password) {
    const QByteArray salt = randomBytes(16);
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, kPbkdf2Iterations, 32);
    return QStringLiteral("pbkdf2_sha256$%1$%2$%3")
        .arg(kPbkdf2Iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool checkPassword(const QString &password, const QString &stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2_sha256"))
        return false;
    const int iterations = parts[1].toInt();
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    if (iterations <= 0 || expected.isEmpty())
        return false;
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, expected.size());
    unsigned char diff = 0;
    for (qsizetype i = 0; i < key.size(); ++i)
        diff |= static_cast<unsigned char>(key[i] ^ expected[i]);
    return diff == 0;
}

HttpReply authError(int status, const char *errorCode, const QString &message) {
    ojson body;
    body["code"] = status;
    body["error_code"] = errorCode;
    body["msg"] = message.toStdString();
    return HttpReply::json(status, body);
}

std::optional<nlohmann::json> parseObject(const QByteArray &body) {
    auto value = nlohmann::json::parse(body.toStdString(), nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    return value;
}

bool plausibleEmail(const QString &email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at < email.size() - 1 && !email.contains(QLatin1Char(' ')) &&
           email.size() <= 254;
}

QString pkceChallenge(const QString &verifier, const QString &method) {
    if (method.compare(QLatin1String("plain"), Qt::CaseInsensitive) == 0)
        return verifier;
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
            .toBase64(kBase64Url));
}

} // namespace

AuthService::AuthService(SqliteDatabase &db, const TokenSigner &signer, Options options)
    : m_db(db)
    , m_signer(signer)
    , m_options(std::move(options)) {}

void AuthService::createTables() {
    m_db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS auth_users (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, "
        "password_hash TEXT, confirmed_at TEXT, confirmation_digest TEXT, "
        "user_metadata TEXT NOT NULL DEFAULT '{}', provider TEXT NOT NULL DEFAULT 'email', "
        "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, last_sign_in_at TEXT)"));
    m_db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS auth_refresh_tokens (digest TEXT PRIMARY KEY, "
        "user_id TEXT NOT NULL, session_id TEXT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0, "
        "created_at TEXT NOT NULL)"));
    m_db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS auth_flow_states (code_digest TEXT PRIMARY KEY, "
        "user_id TEXT NOT NULL, code_challenge TEXT NOT NULL, code_challenge_method TEXT NOT "
        "NULL, created_at INTEGER NOT NULL)"));
}

std::optional<Caller> AuthService::authenticate(const QByteArray &accessToken) const {
    if (accessToken.isEmpty())
        return std::nullopt;
    const auto claims = m_signer.verify(accessToken, nowSeconds());
    if (!claims)
        return std::nullopt;
    Caller caller;
    caller.userId = QString::fromStdString((*claims)["sub"].get<std::string>());
    caller.email = stringField(*claims, "email");
    caller.sessionId = stringField(*claims, "session_id");
    caller.expiresAt = (*claims)["exp"].get<qint64>();
    auto stmt = m_db.prepare(QStringLiteral("SELECT 1 FROM auth_users WHERE id = ?"));
    stmt->bindText(1, caller.userId);
    if (!stmt->step())
        return std::nullopt;
    return caller;
}

bool AuthService::sessionActive(const Caller &caller) const {
    auto stmt = m_db.prepare(QStringLiteral(
        "SELECT 1 FROM auth_refresh_tokens WHERE user_id = ? AND session_id = ? AND revoked = 0 "
        "LIMIT 1"));
    stmt->bindText(1, caller.userId);
    stmt->bindText(2, caller.sessionId);
    return stmt->step();
}

nlohmann::ordered_json AuthService::userJson(const QString &userId) const {
    auto stmt = m_db.prepare(QStringLiteral(
        "SELECT id, email, confirmed_at, last_sign_in_at, user_metadata, provider, created_at, "
        "updated_at FROM auth_users WHERE id = ?"));
    stmt->bindText(1, userId);
    if (!stmt->step())
        return nullptr;
    auto optText = [&](int column) -> ojson {
        if (stmt->isNull(column))
            return nullptr;
        return stmt->text(column).toStdString();
    };
    ojson user;
    user["id"] = stmt->text(0).toStdString();
    user["aud"] = "authenticated";
    user["role"] = "authenticated";
    user["email"] = stmt->text(1).toStdString();
    user["email_confirmed_at"] = optText(2);
    user["phone"] = "";
    user["confirmed_at"] = optText(2);
    user["last_sign_in_at"] = optText(3);
    const std::string provider = stmt->text(5).toStdString();
    user["app_metadata"] = {{"provider", provider}, {"providers", ojson::array({provider})}};
    auto metadata = ojson::parse(stmt->text(4).toStdString(), nullptr, false);
    user["user_metadata"] = metadata.is_object() ? metadata : ojson::object();
    user["identities"] = ojson::array();
    user["created_at"] = stmt->text(6).toStdString();
    user["updated_at"] = stmt->text(7).toStdString();
    return user;
}

HttpReply AuthService::issueSession(const QString &userId, const QString &sessionId) {
    const qint64 now = nowSeconds();
    const qint64 expiresAt = now + m_options.accessTokenSeconds;
    ojson user = userJson(userId);

    ojson claims;
    claims["aud"] = "authenticated";
    claims["exp"] = expiresAt;
    claims["iat"] = now;
    claims["iss"] = (m_options.publicOrigin + QStringLiteral("/auth/v1")).toStdString();
    claims["sub"] = userId.toStdString();
    claims["email"] = user.value("email", "");
    claims["role"] = "authenticated";
    claims["session_id"] = sessionId.toStdString();
    const QByteArray accessToken = m_signer.sign(claims);

    const QString refreshToken = randomToken(24);
    auto stmt = m_db.prepare(
        QStringLiteral("INSERT INTO auth_refresh_tokens (digest, user_id, session_id, created_at) "
                       "VALUES (?, ?, ?, ?)"));
    stmt->bindText(1, digest(refreshToken));
    stmt->bindText(2, userId);
    stmt->bindText(3, sessionId);
    stmt->bindText(4, nowIso());
    stmt->step();

    ojson session;
    session["access_token"] = accessToken.toStdString();
    session["token_type"] = "bearer";
    session["expires_in"] = m_options.accessTokenSeconds;
    session["expires_at"] = expiresAt;
    session["refresh_token"] = refreshToken.toStdString();
    session["user"] = std::move(user);
    return HttpReply::json(200, session);
}

QString AuthService::createUser(const QString &email, const QString &password,
                                const nlohmann::json &metadata, bool confirmed) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString now = nowIso();
    SqliteDatabase::Transaction tx(m_db);
    auto user = m_db.prepare(QStringLiteral(
        "INSERT INTO auth_users (id, email, password_hash, confirmed_at, user_metadata, provider, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    user->bindText(1, id);
    user->bindText(2, email);
    if (password.isNull())
        user->bindNull(3);
    else
        user->bindText(3, hashPassword(password));
    if (confirmed)
        user->bindText(4, now);
    else
        user->bindNull(4);
    user->bindText(5, QString::fromStdString(metadata.dump()));
    user->bindText(6, password.isNull() ? QStringLiteral("apple") : QStringLiteral("email"));
    user->bindText(7, now);
    user->bindText(8, now);
    user->step();

    // Every account starts with its profile and settings rows, as the hosted project's sign-up
    // trigger does.
    auto profile = m_db.prepare(QStringLiteral(
        "INSERT INTO profiles (id, display_name, created_at, updated_at) VALUES (?, ?, ?, ?)"));
    profile->bindText(1, id);
    const auto name = metadata.find("display_name");
    if (name != metadata.end() && name->is_string())
        profile->bindText(2, QString::fromStdString(name->get<std::string>()));
    else
        profile->bindNull(2);
    profile->bindText(3, now);
    profile->bindText(4, now);
    profile->step();
    auto settings =
        m_db.prepare(QStringLiteral("INSERT INTO user_settings (id, updated_at) VALUES (?, ?)"));
    settings->bindText(1, id);
    settings->bindText(2, now);
    settings->step();
    tx.commit();
    return id;
}

HttpReply AuthService::signUp(const QByteArray &body) {
    const auto request = parseObject(body);
    if (!request)
        return authError(400, "bad_json", QStringLiteral("Could not parse request body as JSON"));
    const QString email = stringField(*request, "email").trimmed().toLower();
    const QString password = stringField(*request, "password");
    if (!plausibleEmail(email))
        return authError(400, "validation_failed",
                         QStringLiteral("Unable to validate email address: invalid format"));
    if (password.size() < kMinPasswordLength)
        return authError(422, "weak_password",
                         QStringLiteral("Password should be at least 6 characters."));
    nlohmann::json metadata = nlohmann::json::object();
    if (const auto it = request->find("data"); it != request->end()) {
        if (!it->is_object())
            return authError(400, "validation_failed",
                             QStringLiteral("User metadata must be an object"));
        metadata = *it;
    }

    auto existing = m_db.prepare(QStringLiteral("SELECT 1 FROM auth_users WHERE email = ?"));
    existing->bindText(1, email);
    if (existing->step())
        return authError(422, "user_already_exists", QStringLiteral("User already registered"));

    const QString userId = createUser(email, password, metadata, !m_options.confirmEmail);
    logLine(QStringLiteral("new user signed up"));
    if (!m_options.confirmEmail)
        return issueSession(userId, QUuid::createUuid().toString(QUuid::WithoutBraces));

    startConfirmation(userId);
    return HttpReply::json(200, userJson(userId));
}

void AuthService::startConfirmation(const QString &userId) {
    const QString token = randomToken(24);
    auto pending =
        m_db.prepare(QStringLiteral("UPDATE auth_users SET confirmation_digest = ? WHERE id = ?"));
    pending->bindText(1, digest(token));
    pending->bindText(2, userId);
    pending->step();
    // Standing in for the confirmation e-mail: this link is what the mail would carry.
    logLine(QStringLiteral("confirmation link: %1/auth/v1/verify?type=signup&token=%2")
                .arg(m_options.publicOrigin, token));
}

HttpReply AuthService::token(const QString &grantType, const QByteArray &body) {
    const auto request = parseObject(body);
    if (!request)
        return authError(400, "bad_json", QStringLiteral("Could not parse request body as JSON"));
    if (grantType == QLatin1String("password"))
        return passwordGrant(*request);
    if (grantType == QLatin1String("refresh_token"))
        return refreshGrant(*request);
    if (grantType == QLatin1String("pkce"))
        return pkceGrant(*request);
    return authError(400, "unsupported_grant_type", QStringLiteral("unsupported_grant_type"));
}

HttpReply AuthService::passwordGrant(const nlohmann::json &body) {
    const QString email = stringField(body, "email").trimmed().toLower();
    const QString password = stringField(body, "password");
    auto stmt = m_db.prepare(
        QStringLiteral("SELECT id, password_hash, confirmed_at FROM auth_users WHERE email = ?"));
    stmt->bindText(1, email);
    if (!stmt->step() || stmt->isNull(1) || !checkPassword(password, stmt->text(1)))
        return authError(400, "invalid_credentials", QStringLiteral("Invalid login credentials"));
    if (stmt->isNull(2))
        return authError(400, "email_not_confirmed", QStringLiteral("Email not confirmed"));
    const QString userId = stmt->text(0);
    auto seen =
        m_db.prepare(QStringLiteral("UPDATE auth_users SET last_sign_in_at = ? WHERE id = ?"));
    seen->bindText(1, nowIso());
    seen->bindText(2, userId);
    seen->step();
    return issueSession(userId, QUuid::createUuid().toString(QUuid::WithoutBraces));
}

HttpReply AuthService::refreshGrant(const nlohmann::json &body) {
    const QString token = stringField(body, "refresh_token");
    auto stmt = m_db.prepare(QStringLiteral(
        "SELECT user_id, session_id, revoked FROM auth_refresh_tokens WHERE digest = ?"));
    stmt->bindText(1, digest(token));
    if (token.isEmpty() || !stmt->step())
        return authError(400, "refresh_token_not_found",
                         QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    if (stmt->integer(2) != 0)
        return authError(400, "refresh_token_already_used",
                         QStringLiteral("Invalid Refresh Token: Already Used"));
    const QString userId = stmt->text(0);
    const QString sessionId = stmt->text(1);
    auto revoke =
        m_db.prepare(QStringLiteral("UPDATE auth_refresh_tokens SET revoked = 1 WHERE digest = ?"));
    revoke->bindText(1, digest(token));
    revoke->step();
    return issueSession(userId, sessionId);
}

HttpReply AuthService::pkceGrant(const nlohmann::json &body) {
    const QString code = stringField(body, "auth_code");
    const QString verifier = stringField(body, "code_verifier");
    if (code.isEmpty() || verifier.isEmpty())
        return authError(400, "validation_failed",
                         QStringLiteral("invalid request: both auth code and code verifier "
                                        "should be non-empty"));
    auto stmt = m_db.prepare(QStringLiteral(
        "SELECT user_id, code_challenge, code_challenge_method, created_at FROM auth_flow_states "
        "WHERE code_digest = ?"));
    stmt->bindText(1, digest(code));
    if (!stmt->step() || stmt->integer(3) + kFlowStateSeconds < nowSeconds())
        return authError(404, "flow_state_not_found",
                         QStringLiteral("invalid flow state, no valid flow state found"));
    const QString userId = stmt->text(0);
    const QString challenge = stmt->text(1);
    const QString method = stmt->text(2);
    // A code is good for one exchange, right or wrong, so a stolen code cannot be tried twice.
    auto used = m_db.prepare(QStringLiteral("DELETE FROM auth_flow_states WHERE code_digest = ?"));
    used->bindText(1, digest(code));
    used->step();
    if (pkceChallenge(verifier, method) != challenge)
        return authError(400, "bad_code_verifier",
                         QStringLiteral("code challenge does not match previously saved code "
                                        "verifier"));
    return issueSession(userId, QUuid::createUuid().toString(QUuid::WithoutBraces));
}

HttpReply AuthService::recover(const QByteArray &body) {
    const auto request = parseObject(body);
    if (!request)
        return authError(400, "bad_json", QStringLiteral("Could not parse request body as JSON"));
    if (!plausibleEmail(stringField(*request, "email")))
        return authError(400, "validation_failed",
                         QStringLiteral("Unable to validate email address: invalid format"));
    // Same answer whether or not the address is known, as the hosted service does.
    logLine(QStringLiteral("password recovery requested"));
    return HttpReply::json(200, ojson::object());
}

HttpReply AuthService::getUser(const Caller &caller) {
    return HttpReply::json(200, userJson(caller.userId));
}

HttpReply AuthService::updateUser(const Caller &caller, const QByteArray &body) {
    const auto request = parseObject(body);
    if (!request)
        return authError(400, "bad_json", QStringLiteral("Could not parse request body as JSON"));
    SqliteDatabase::Transaction tx(m_db);
    if (const auto it = request->find("data"); it != request->end()) {
        if (!it->is_object())
            return authError(400, "validation_failed",
                             QStringLiteral("User metadata must be an object"));
        auto read =
            m_db.prepare(QStringLiteral("SELECT user_metadata FROM auth_users WHERE id = ?"));
        read->bindText(1, caller.userId);
        read->step();
        auto metadata = nlohmann::json::parse(read->text(0).toStdString(), nullptr, false);
        if (!metadata.is_object())
            metadata = nlohmann::json::object();
        for (const auto &[key, value] : it->items()) {
            if (value.is_null())
                metadata.erase(key);
            else
                metadata[key] = value;
        }
        auto write = m_db.prepare(
            QStringLiteral("UPDATE auth_users SET user_metadata = ?, updated_at = ? WHERE id = ?"));
        write->bindText(1, QString::fromStdString(metadata.dump()));
        write->bindText(2, nowIso());
        write->bindText(3, caller.userId);
        write->step();
    }
    if (const auto it = request->find("password"); it != request->end()) {
        if (!it->is_string() || it->get<std::string>().size() < kMinPasswordLength)
            return authError(422, "weak_password",
                             QStringLiteral("Password should be at least 6 characters."));
        auto write = m_db.prepare(
            QStringLiteral("UPDATE auth_users SET password_hash = ?, updated_at = ? WHERE id = ?"));
        write->bindText(1, hashPassword(QString::fromStdString(it->get<std::string>())));
        write->bindText(2, nowIso());
        write->bindText(3, caller.userId);
        write->step();
    }
    tx.commit();
    return HttpReply::json(200, userJson(caller.userId));
}

HttpReply AuthService::logout(const Caller &caller, const QString &scope) {
    std::unique_ptr<SqliteDatabase::Statement> stmt;
    if (scope == QLatin1String("global")) {
        stmt = m_db.prepare(
            QStringLiteral("UPDATE auth_refresh_tokens SET revoked = 1 WHERE user_id = ?"));
        stmt->bindText(1, caller.userId);
    } else if (scope == QLatin1String("others")) {
        stmt = m_db.prepare(QStringLiteral(
            "UPDATE auth_refresh_tokens SET revoked = 1 WHERE user_id = ? AND session_id <> ?"));
        stmt->bindText(1, caller.userId);
        stmt->bindText(2, caller.sessionId);
    } else if (scope.isEmpty() || scope == QLatin1String("local")) {
        stmt = m_db.prepare(QStringLiteral(
            "UPDATE auth_refresh_tokens SET revoked = 1 WHERE user_id = ? AND session_id = ?"));
        stmt->bindText(1, caller.userId);
        stmt->bindText(2, caller.sessionId);
    } else {
        return authError(400, "validation_failed",
                         QStringLiteral("Parameter scope must be one of global, local, others"));
    }
    stmt->step();
    return HttpReply::empty(204);
}

bool AuthService::redirectAllowed(const QUrl &url) {
    // The App's own link scheme, or a loopback page (tests and local tools). Anything else would
    // make this page an open redirect.
    if (!url.isValid())
        return false;
    if (url.scheme() == QLatin1String("org.quillfen.pelto"))
        return true;
    const QString host = url.host();
    return (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
            host == QLatin1String("::1"));
}

HttpReply AuthService::authorizePage(const QUrlQuery &query) {
    const QString provider = query.queryItemValue(QStringLiteral("provider"), QUrl::FullyDecoded);
    const QString redirectTo =
        query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded);
    const QString challenge =
        query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded);
    QString method =
        query.queryItemValue(QStringLiteral("code_challenge_method"), QUrl::FullyDecoded).toLower();
    if (provider != QLatin1String("apple"))
        return authError(400, "validation_failed",
                         QStringLiteral("Unsupported provider: provider is not enabled"));
    if (!redirectAllowed(QUrl(redirectTo)))
        return authError(400, "validation_failed", QStringLiteral("redirect_to is not allowed"));
    if (method.isEmpty())
        method = QStringLiteral("s256");
    if (challenge.size() < 43 || challenge.size() > 128 ||
        (method != QLatin1String("s256") && method != QLatin1String("plain")))
        return authError(400, "validation_failed",
                         QStringLiteral("PKCE flow requires code_challenge and "
                                        "code_challenge_method"));

    // The stand-in provider: an address signs in as the account this page created for it on
    // first use (see authorizeSubmit). Good enough for a loopback development server, never for
    // anything else.
    const QByteArray page =
        QStringLiteral(
            "<!doctype html><html><head><meta charset=\"utf-8\"><title>Sign in</title></head>"
            "<body><h1>Development sign-in (apple)</h1>"
            "<form id=\"signin\" method=\"post\" action=\"/auth/v1/authorize/submit\">"
            "<input type=\"hidden\" name=\"redirect_to\" value=\"%1\">"
            "<input type=\"hidden\" name=\"code_challenge\" value=\"%2\">"
            "<input type=\"hidden\" name=\"code_challenge_method\" value=\"%3\">"
            "<label>E-mail <input type=\"email\" name=\"email\" required></label>"
            "<button type=\"submit\">Continue</button></form></body></html>")
            .arg(redirectTo.toHtmlEscaped(), challenge.toHtmlEscaped(), method.toHtmlEscaped())
            .toUtf8();
    return HttpReply::html(200, page);
}

HttpReply AuthService::authorizeSubmit(const QByteArray &formBody) {
    QByteArray decodedPlus = formBody;
    decodedPlus.replace('+', ' ');
    const QUrlQuery form(QString::fromUtf8(decodedPlus));
    const QString redirectTo =
        form.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded);
    const QString challenge =
        form.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded);
    const QString method =
        form.queryItemValue(QStringLiteral("code_challenge_method"), QUrl::FullyDecoded);
    const QString email =
        form.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded).trimmed().toLower();
    QUrl target(redirectTo);
    if (!redirectAllowed(target) || challenge.size() < 43 || challenge.size() > 128 ||
        (method != QLatin1String("s256") && method != QLatin1String("plain")) ||
        !plausibleEmail(email))
        return authError(400, "validation_failed", QStringLiteral("Invalid sign-in form"));

    // The page stands in for the provider, so it vouches only for the accounts it made itself:
    // an address that belongs to a password account is refused (the page has no password to
    // check), and a new account waits for its confirmation link when --confirm-email asks so.
    auto find = m_db.prepare(
        QStringLiteral("SELECT id, provider, confirmed_at FROM auth_users WHERE email = ?"));
    find->bindText(1, email);
    QString userId;
    bool confirmed = true;
    if (find->step()) {
        if (find->text(1) != QLatin1String("apple"))
            return authError(422, "email_exists",
                             QStringLiteral("A user with this email address has already been "
                                            "registered"));
        userId = find->text(0);
        confirmed = !find->isNull(2);
    } else {
        confirmed = !m_options.confirmEmail;
        userId = createUser(email, QString(), nlohmann::json::object(), confirmed);
        logLine(QStringLiteral("new user signed up through the provider page"));
    }
    if (!confirmed) {
        startConfirmation(userId);
        return HttpReply::html(
            403, QByteArrayLiteral("<!doctype html><html><body><h1>Confirm your e-mail</h1>"
                                   "<p>Open the confirmation link, then sign in again.</p>"
                                   "</body></html>"));
    }
    const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
    storeFlowState(code, userId, challenge, method);

    QUrlQuery query(target);
    query.addQueryItem(QStringLiteral("code"), code);
    target.setQuery(query);
    return HttpReply::redirect(target.toEncoded());
}

void AuthService::storeFlowState(const QString &code, const QString &userId,
                                 const QString &challenge, const QString &method) {
    auto stmt = m_db.prepare(
        QStringLiteral("INSERT INTO auth_flow_states (code_digest, user_id, code_challenge, "
                       "code_challenge_method, created_at) VALUES (?, ?, ?, ?, ?)"));
    stmt->bindText(1, digest(code));
    stmt->bindText(2, userId);
    stmt->bindText(3, challenge);
    stmt->bindText(4, method);
    stmt->bindInt(5, nowSeconds());
    stmt->step();
}

HttpReply AuthService::verify(const QUrlQuery &query) {
    const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const QString type = query.queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded);
    if (type != QLatin1String("signup") || token.isEmpty())
        return authError(400, "validation_failed", QStringLiteral("Verify requires a token"));
    auto stmt = m_db.prepare(QStringLiteral(
        "UPDATE auth_users SET confirmed_at = ?, confirmation_digest = NULL, updated_at = ? "
        "WHERE confirmation_digest = ?"));
    stmt->bindText(1, nowIso());
    stmt->bindText(2, nowIso());
    stmt->bindText(3, digest(token));
    stmt->step();
    if (sqlite3_changes(m_db.handle()) == 0)
        return authError(403, "otp_expired",
                         QStringLiteral("Email link is invalid or has expired"));
    logLine(QStringLiteral("e-mail address confirmed"));
    return HttpReply::html(200,
                           QByteArrayLiteral("<!doctype html><html><body><h1>E-mail confirmed</h1>"
                                             "<p>You can sign in now.</p></body></html>"));
}

void AuthService::deleteUser(const QString &userId) {
    for (const char *sql : {"DELETE FROM auth_refresh_tokens WHERE user_id = ?",
                            "DELETE FROM auth_flow_states WHERE user_id = ?",
                            "DELETE FROM auth_users WHERE id = ?"}) {
        auto stmt = m_db.prepare(QString::fromLatin1(sql));
        stmt->bindText(1, userId);
        stmt->step();
    }
}

} // namespace pelto::devbackend
