#pragma once

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <vector>

namespace pelto::state {

// Backend rows as QML reads them. JSON null becomes an invalid QVariant (null in QML); a map's
// keys come out sorted, since QVariantMap sorts them.
QVariant toVariant(const nlohmann::ordered_json &json);
QVariantMap toVariantMap(const nlohmann::ordered_json &object);
QVariantList toVariantList(const std::vector<nlohmann::ordered_json> &items);

} // namespace pelto::state
