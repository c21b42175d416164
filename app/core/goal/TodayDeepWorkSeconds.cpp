#include "core/goal/TodayDeepWorkSeconds.h"

#include "core/database/daos/DeepSessionDao.h"
#include "core/goal/GoalMath.h"

namespace pelto::goal {

TodayDeepWorkSeconds::TodayDeepWorkSeconds(db::DeepSessionDao *dao, QObject *parent)
    : DeepSessionListValue(dao->watchToday(), parent) {}

TodayDeepWorkSeconds::~TodayDeepWorkSeconds() = default;

void TodayDeepWorkSeconds::recompute() {
    m_value = GoalMath::elapsedSecondsSum(rows());
    publishData();
}

} // namespace pelto::goal
