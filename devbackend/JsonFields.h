#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace pelto::devbackend {

// A string member of a request's JSON object; empty when it is missing or not a string.
inline QString stringField(const nlohmann::json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace pelto::devbackend
