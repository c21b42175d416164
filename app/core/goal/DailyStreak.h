#pragma once

#include "core/goal/DeepSessionListValue.h"

#include <QPointer>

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
class DailyStreak : public pelto::goal::DeepSessionListValue {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
    Q_PROPERTY(int value READ value NOTIFY changed)
public:
    DailyStreak(db::DeepSessionDao *dao, DailyGoalMinutes *goal, platform::Clock *clock,
                QObject *parent = nullptr);
    ~DailyStreak() override;

    // The latest streak; 0 while loading.
    int value() const { return m_value; }

private:
    void recompute() override;

    QPointer<DailyGoalMinutes> m_goal;
    QPointer<platform::Clock> m_clock;
    int m_value = 0;
};

} // namespace pelto::goal
