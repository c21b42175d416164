#include "core/goal/DailyStreak.h"

#include "core/database/daos/DeepSessionDao.h"
#include "core/goal/DailyGoalMinutes.h"
#include "core/goal/GoalMath.h"
#include "core/platform/Clock.h"

namespace pelto::goal {

DailyStreak::DailyStreak(db::DeepSessionDao *dao, DailyGoalMinutes *goal, platform::Clock *clock,
                         QObject *parent)
    : DeepSessionListValue(dao->watchAll(), parent)
    , m_goal(goal)
    , m_clock(clock) {
    connect(goal, &DailyGoalMinutes::changed, this, [this] {
        if (delivered())
            recompute();
    });
}

DailyStreak::~DailyStreak() = default;

void DailyStreak::recompute() {
    int next = 0;
    try {
        const int goal = m_goal ? m_goal->value() : GoalMath::kDefaultGoalMinutes;
        next = GoalMath::streak(rows(), m_clock->nowLocal().date(), goal);
    } catch (const std::exception &) {
        next = 0;
    }
    m_value = next;
    publishData();
}

} // namespace pelto::goal
