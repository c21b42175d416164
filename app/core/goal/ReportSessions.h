#pragma once

#include "core/goal/DeepSessionListValue.h"

#include <QVariantList>

#include <nlohmann/json.hpp>

namespace pelto::db {
class DeepSessionDao;
}

namespace pelto::goal {

// The daily report's session list: the newest sessions as maps with their keys in a fixed order,
// rebuilt at every delivery of the live list it owns. UI thread; read by the daily report.
class ReportSessions : public pelto::goal::DeepSessionListValue {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
    Q_PROPERTY(QVariantList value READ value NOTIFY changed)
public:
    explicit ReportSessions(db::DeepSessionDao *dao, QObject *parent = nullptr);
    ~ReportSessions() override;

    // A JSON array of session maps, keys in their fixed order; empty while loading.
    const nlohmann::ordered_json &sessions() const { return m_sessions; }
    // The same maps for QML (whose maps sort their keys).
    QVariantList value() const { return m_value; }

private:
    void recompute() override;

    nlohmann::ordered_json m_sessions = nlohmann::ordered_json::array();
    QVariantList m_value;
};

} // namespace pelto::goal
