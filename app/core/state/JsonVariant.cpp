#include "core/state/JsonVariant.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace pelto::state {

QVariant toVariant(const nlohmann::ordered_json &json) {
    if (json.is_null())
        return {};
    // QJsonDocument only parses a whole document, so a scalar travels inside an array.
    const nlohmann::ordered_json wrapped = nlohmann::ordered_json::array({json});
    const QByteArray text = QByteArray::fromStdString(wrapped.dump());
    return QJsonDocument::fromJson(text).array().at(0).toVariant();
}

QVariantMap toVariantMap(const nlohmann::ordered_json &object) {
    return object.is_object() ? toVariant(object).toMap() : QVariantMap();
}

QVariantList toVariantList(const std::vector<nlohmann::ordered_json> &items) {
    QVariantList list;
    list.reserve(qsizetype(items.size()));
    for (const nlohmann::ordered_json &item : items)
        list.append(toVariant(item));
    return list;
}

} // namespace pelto::state
