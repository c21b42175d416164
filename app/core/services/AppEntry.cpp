#include "AppEntry.h"

namespace pelto::services {

Value AppEntry::toJson() const {
    Value json = Value::object();
    json["bundleId"] = bundleId.toStdString();
    json["name"] = name.toStdString();
    return json;
}

std::optional<AppEntry> AppEntry::fromJson(const Value &json) {
    if (!json.is_object())
        return std::nullopt;
    const auto id = json.find("bundleId");
    const auto name = json.find("name");
    if (id == json.end() || name == json.end() || !id->is_string() || !name->is_string())
        return std::nullopt;
    return AppEntry{QString::fromStdString(id->get<std::string>()),
                    QString::fromStdString(name->get<std::string>())};
}

} // namespace pelto::services
