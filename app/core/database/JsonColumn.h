#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pelto::db {

// Reading the JSON the App keeps in text columns (a stored backend write's payload, a session's
// focus applications). A column written by an older build, or edited by hand, may hold anything,
// so a reader gets none rather than an exception for text that is not what it expects.

// The JSON value of `text`; none when it is not JSON.
std::optional<nlohmann::ordered_json> jsonColumn(const QString &text);
// The object stored in `text`; none when it is not JSON or not an object.
std::optional<nlohmann::ordered_json> jsonObjectColumn(const QString &text);
// The text member `key` of the object stored in `text`; none when there is no such object or
// the member is missing or not a text.
std::optional<QString> jsonTextMember(const QString &text, const char *key);

} // namespace pelto::db
