#include "core/database/JsonColumn.h"

namespace pelto::db {

std::optional<nlohmann::ordered_json> jsonColumn(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    nlohmann::ordered_json value =
        nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<nlohmann::ordered_json> jsonObjectColumn(const QString &text) {
    std::optional<nlohmann::ordered_json> value = jsonColumn(text);
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

std::optional<QString> jsonTextMember(const QString &text, const char *key) {
    const std::optional<nlohmann::ordered_json> object = jsonObjectColumn(text);
    if (!object)
        return std::nullopt;
    const auto member = object->find(key);
    if (member == object->end() || !member->is_string())
        return std::nullopt;
    return QString::fromStdString(member->get<std::string>());
}

} // namespace pelto::db
