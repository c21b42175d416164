#pragma once

#include "core/database/DeepSessionRecord.h"
#include "core/database/LiveList.h"
#include "core/di/AsyncStatus.h"

#include <QObject>

#include <memory>

namespace pelto::db {
class DeepSessionDao;
}

namespace pelto::goal {

// Seconds of finished deep work started today, summed from the live list of today's sessions,
// which the database layer also refreshes at each local midnight. Owns that list. UI thread;
// read by the home page and the greetings.
class TodayDeepWorkSeconds : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 value READ value NOTIFY changed)
public:
    explicit TodayDeepWorkSeconds(db::DeepSessionDao *dao, QObject *parent = nullptr);
    ~TodayDeepWorkSeconds() override;

    di::AsyncStatus status() const { return m_status; }
    QString error() const { return m_error; }
    qint64 value() const { return m_value; }

signals:
    void changed();

private:
    std::unique_ptr<db::LiveList<db::DeepSessionRecord>> m_list;
    di::AsyncStatus m_status = di::AsyncStatus::Loading;
    QString m_error;
    qint64 m_value = 0;
};

} // namespace pelto::goal
