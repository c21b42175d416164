#include "features/goal/ReportSessions.h"

#include "core/database/daos/DeepSessionDao.h"
#include "features/goal/GoalMath.h"

namespace pelto::goal {

ReportSessions::ReportSessions(db::DeepSessionDao *dao, QObject *parent)
    : DeepSessionListValue(dao->watchAll(), parent) {}

ReportSessions::~ReportSessions() = default;

void ReportSessions::recompute() {
    m_value = GoalMath::reportSessions(rows());
    publishData();
}

} // namespace pelto::goal
