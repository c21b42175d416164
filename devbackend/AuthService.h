#pragma once

#include "HttpReply.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace pelto::devbackend {

class SqliteDatabase;
class TokenSigner;

// The signed-in user behind a request, taken from a verified access token.
struct Caller {
    QString userId;
    QString email;
    QString sessionId;
    // When the access token stops being valid (seconds since the epoch).
    qint64 expiresAt = 0;
};

// The /auth/v1 endpoints: users with PBKDF2 password hashes, rotating refresh tokens, PKCE
// flow states, the stand-in provider page and e-mail confirmation. Owns its tables in the shared
// database; lives on the server's thread. Secrets (passwords, tokens, codes) are stored only as
// hashes and never logged, except the confirmation link that --confirm-email exists to print.
class AuthService {
public:
    struct Options {
        bool confirmEmail = false;
        int accessTokenSeconds = 3600;
        // Where links printed to the log point (the server's own origin).
        QString publicOrigin;
    };

    AuthService(SqliteDatabase &db, const TokenSigner &signer, Options options);

    void createTables();
    void setPublicOrigin(const QString &origin) { m_options.publicOrigin = origin; }

    // Checks a bearer token; none when missing, forged, expired or the user no longer exists.
    std::optional<Caller> authenticate(const QByteArray &accessToken) const;
    // False once the caller's session was signed out (its refresh tokens revoked) or its user
    // deleted; the access token itself stays valid until it expires.
    bool sessionActive(const Caller &caller) const;

    HttpReply signUp(const QByteArray &body);
    HttpReply token(const QString &grantType, const QByteArray &body);
    HttpReply recover(const QByteArray &body);
    HttpReply getUser(const Caller &caller);
    HttpReply updateUser(const Caller &caller, const QByteArray &body);
    HttpReply logout(const Caller &caller, const QString &scope);
    HttpReply authorizePage(const QUrlQuery &query);
    HttpReply authorizeSubmit(const QByteArray &formBody);
    HttpReply verify(const QUrlQuery &query);

    // Removes the user and everything auth keeps for them (the caller deletes their rows).
    void deleteUser(const QString &userId);

private:
    nlohmann::ordered_json userJson(const QString &userId) const;
    HttpReply issueSession(const QString &userId, const QString &sessionId);
    HttpReply passwordGrant(const nlohmann::json &body);
    HttpReply refreshGrant(const nlohmann::json &body);
    HttpReply pkceGrant(const nlohmann::json &body);
    QString createUser(const QString &email, const QString &password,
                       const nlohmann::json &metadata, bool confirmed);
    // Stores a fresh confirmation token for the user and prints its link.
    void startConfirmation(const QString &userId);
    void storeFlowState(const QString &code, const QString &userId, const QString &challenge,
                        const QString &method);
    static bool redirectAllowed(const QUrl &url);

    SqliteDatabase &m_db;
    const TokenSigner &m_signer;
    Options m_options;
};

} // namespace pelto::devbackend
