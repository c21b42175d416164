#include "features/goal/DailyStreak.h"

#include "core/database/daos/DeepSessionDao.h"
#include "core/platform/Clock.h"
#include "features/goal/DailyGoalMinutes.h"
#include "features/goal/GoalMath.h"

namespace pelto::goal {

DailyStreak::DailyStreak(db::DeepSessionDao *dao, DailyGoalMinutes *goal, platform::Clock *clock,
                         QObject *parent)
    : QObject(parent)
    , m_goal(goal)
    , m_clock(clock)
    , m_list(dao->watchAll()) {
    connect(m_list.get(), &db::LiveQuery::updated, this, &DailyStreak::recompute);
    connect(m_list.get(), &db::LiveQuery::errorOccurred, this, [this](const QString &message) {
        m_status = di::AsyncStatus::Error;
        m_error = message;
        emit changed();
    });
    connect(goal, &DailyGoalMinutes::changed, this, [this] {
        if (m_list->deliveries() > 0)
            recompute();
    });
}

DailyStreak::~DailyStreak() = default;

void DailyStreak::recompute() {
    int next = 0;
    try {
        const int goal = m_goal ? m_goal->value() : GoalMath::kDefaultGoalMinutes;
        next = GoalMath::streak(m_list->rows(), m_clock->nowLocal().date(), goal);
    } catch (const std::exception &) {
        next = 0;
    }
    m_value = next;
    m_status = di::AsyncStatus::Data;
    m_error.clear();
    emit changed();
}

} // namespace pelto::goal
