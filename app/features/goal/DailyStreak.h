#pragma once

#include "core/database/DeepSessionRecord.h"
#include "core/database/LiveList.h"
#include "core/di/AsyncStatus.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace pelto::db {
class DeepSessionDao;
}
namespace pelto::platform {
class Clock;
}

namespace pelto::goal {

class DailyGoalMinutes;

// The number of consecutive days on which the goal was reached, recomputed from the live list of
// the newest sessions whenever it is delivered and whenever the goal changes. Owns that list.
// UI thread; read by the greetings.
class DailyStreak : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY changed)
public:
    DailyStreak(db::DeepSessionDao *dao, DailyGoalMinutes *goal, platform::Clock *clock,
                QObject *parent = nullptr);
    ~DailyStreak() override;

    di::AsyncStatus status() const { return m_status; }
    QString error() const { return m_error; }
    // The latest streak; 0 while loading.
    int value() const { return m_value; }

signals:
    void changed();

private:
    void recompute();

    QPointer<DailyGoalMinutes> m_goal;
    QPointer<platform::Clock> m_clock;
    std::unique_ptr<db::LiveList<db::DeepSessionRecord>> m_list;
    di::AsyncStatus m_status = di::AsyncStatus::Loading;
    QString m_error;
    int m_value = 0;
};

} // namespace pelto::goal
