#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace pelto::backend {

// The text under `key` of a JSON object; empty when the value is not an object, the key is
// absent or its value is not text. Backend answers are read leniently through it.
inline QString jsonText(const nlohmann::ordered_json &json, const char *key) {
    // find() gives end() on anything that is not an object.
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace pelto::backend
