#include "AuthUser.h"

namespace pelto::backend {

namespace {

QString text(const nlohmann::ordered_json &json, const char *key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::optional<AuthUser> AuthUser::fromJson(const nlohmann::ordered_json &json) {
    if (!json.is_object())
        return std::nullopt;
    AuthUser user;
    user.id = text(json, "id");
    if (user.id.isEmpty())
        return std::nullopt;
    user.email = text(json, "email");
    const auto metadata = json.find("user_metadata");
    if (metadata != json.end() && metadata->is_object())
        user.userMetadata = *metadata;
    user.raw = json;
    return user;
}

} // namespace pelto::backend
