#pragma once

#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pelto::backend {

// The signed-in user as the auth endpoint describes it. A value; any thread.
struct AuthUser {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString email MEMBER email)
public:
    QString id;
    QString email;
    nlohmann::ordered_json userMetadata = nlohmann::ordered_json::object();
    // The user object exactly as received, for callers that need more fields.
    nlohmann::ordered_json raw = nlohmann::ordered_json::object();

    static std::optional<AuthUser> fromJson(const nlohmann::ordered_json &json);
    bool operator==(const AuthUser &other) const { return raw == other.raw; }
};

} // namespace pelto::backend
