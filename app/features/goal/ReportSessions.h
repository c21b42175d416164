#pragma once

#include "features/goal/DeepSessionListValue.h"

#include <nlohmann/json.hpp>

namespace pelto::db {
class DeepSessionDao;
}

namespace pelto::goal {

// The daily report's session list: the newest sessions as maps with their keys in a fixed order,
// rebuilt at every delivery of the live list it owns. UI thread; read by the daily report.
class ReportSessions : public DeepSessionListValue {
    Q_OBJECT
public:
    explicit ReportSessions(db::DeepSessionDao *dao, QObject *parent = nullptr);
    ~ReportSessions() override;

    // A JSON array of session maps; empty while loading.
    const nlohmann::ordered_json &value() const { return m_value; }

private:
    void recompute() override;

    nlohmann::ordered_json m_value = nlohmann::ordered_json::array();
};

} // namespace pelto::goal
