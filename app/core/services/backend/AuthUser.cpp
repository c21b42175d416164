#include "AuthUser.h"

#include "JsonText.h"

namespace pelto::backend {

std::optional<AuthUser> AuthUser::fromJson(const nlohmann::ordered_json &json) {
    if (!json.is_object())
        return std::nullopt;
    AuthUser user;
    user.id = jsonText(json, "id");
    if (user.id.isEmpty())
        return std::nullopt;
    user.email = jsonText(json, "email");
    const auto metadata = json.find("user_metadata");
    if (metadata != json.end() && metadata->is_object())
        user.userMetadata = *metadata;
    user.raw = json;
    return user;
}

} // namespace pelto::backend
