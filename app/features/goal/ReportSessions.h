#pragma once

#include "core/database/DeepSessionRecord.h"
#include "core/database/LiveList.h"
#include "core/di/AsyncStatus.h"

#include <QObject>

#include <nlohmann/json.hpp>

#include <memory>

namespace pelto::db {
class DeepSessionDao;
}

namespace pelto::goal {

// The daily report's session list: the newest sessions as maps with their keys in a fixed order,
// rebuilt at every delivery of the live list it owns. UI thread; read by the daily report.
class ReportSessions : public QObject {
    Q_OBJECT
public:
    explicit ReportSessions(db::DeepSessionDao *dao, QObject *parent = nullptr);
    ~ReportSessions() override;

    di::AsyncStatus status() const { return m_status; }
    QString error() const { return m_error; }
    // A JSON array of session maps; empty while loading.
    const nlohmann::ordered_json &value() const { return m_value; }

signals:
    void changed();

private:
    std::unique_ptr<db::LiveList<db::DeepSessionRecord>> m_list;
    di::AsyncStatus m_status = di::AsyncStatus::Loading;
    QString m_error;
    nlohmann::ordered_json m_value = nlohmann::ordered_json::array();
};

} // namespace pelto::goal
