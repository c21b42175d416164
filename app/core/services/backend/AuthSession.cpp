#include "AuthSession.h"

#include "JsonText.h"

namespace pelto::backend {

std::optional<AuthSession> AuthSession::fromJson(const nlohmann::ordered_json &json,
                                                 qint64 nowSeconds) {
    if (!json.is_object())
        return std::nullopt;
    AuthSession session;
    session.accessToken = jsonText(json, "access_token");
    session.refreshToken = jsonText(json, "refresh_token");
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty())
        return std::nullopt;
    const QString type = jsonText(json, "token_type");
    if (!type.isEmpty())
        session.tokenType = type;
    const auto expiresIn = json.find("expires_in");
    if (expiresIn != json.end() && expiresIn->is_number())
        session.expiresIn = expiresIn->get<qint64>();
    const auto expiresAt = json.find("expires_at");
    if (expiresAt != json.end() && expiresAt->is_number())
        session.expiresAt = expiresAt->get<qint64>();
    else
        session.expiresAt = nowSeconds + session.expiresIn;
    const auto userJson = json.find("user");
    if (userJson == json.end())
        return std::nullopt;
    const auto user = AuthUser::fromJson(*userJson);
    if (!user)
        return std::nullopt;
    session.user = *user;
    return session;
}

nlohmann::ordered_json AuthSession::toJson() const {
    nlohmann::ordered_json json;
    json["access_token"] = accessToken.toStdString();
    json["token_type"] = tokenType.toStdString();
    json["expires_in"] = expiresIn;
    json["expires_at"] = expiresAt;
    json["refresh_token"] = refreshToken.toStdString();
    json["user"] = user.raw;
    return json;
}

} // namespace pelto::backend
