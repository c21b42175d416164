#pragma once

#include "core/state/AsyncValue.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace pelto::db {
class DeepSessionDao;
}
namespace pelto::platform {
class Clock;
class Preferences;
} // namespace pelto::platform

namespace pelto::goal {

class DailyGoalMinutes;

// The weekly goal adjustment, run once per start of the App by run(). Writes "daily_goal_minutes"
// and "goal_last_adjusted" and tells the goal value it changed. A future value of nothing: holds
// only its outcome (loading until the run ends). UI thread; kept alive by start-up.
class AdaptiveGoalUpdater : public pelto::state::AsyncValue {
    Q_OBJECT
public:
    static constexpr auto kLastAdjustedKey = "goal_last_adjusted";

    AdaptiveGoalUpdater(platform::Preferences *preferences, db::DeepSessionDao *dao,
                        DailyGoalMinutes *goal, platform::Clock *clock, QObject *parent = nullptr);

    // Runs the check once; later calls complete at once. Never throws: a failure is kept in
    // status() and error().
    QCoro::Task<void> run();

signals:
    void finished();

private:
    QCoro::Task<void> adjust();

    QPointer<platform::Preferences> m_preferences;
    db::DeepSessionDao *m_dao;
    QPointer<DailyGoalMinutes> m_goal;
    QPointer<platform::Clock> m_clock;
    bool m_started = false;
};

} // namespace pelto::goal
