#pragma once

#include "AuthUser.h"

namespace pelto::backend {

// One backend session: the short-lived access token, the refresh token that renews it and the
// user. A value; any thread. toJson()/fromJson() give the form kept in the preferences store.
struct AuthSession {
    Q_GADGET
    Q_PROPERTY(QString userId READ userId)
public:
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("bearer");
    qint64 expiresIn = 0;
    // Seconds since the epoch (UTC) at which the access token stops working.
    qint64 expiresAt = 0;
    AuthUser user;

    QString userId() const { return user.id; }
    // Reads the token endpoint's answer (or the stored form); none without both tokens and a user.
    // `nowSeconds` fills expires_at when the answer only carries expires_in.
    static std::optional<AuthSession> fromJson(const nlohmann::ordered_json &json,
                                               qint64 nowSeconds);
    nlohmann::ordered_json toJson() const;
    bool operator==(const AuthSession &other) const {
        return accessToken == other.accessToken && refreshToken == other.refreshToken &&
               expiresAt == other.expiresAt && user == other.user;
    }
};

} // namespace pelto::backend
