#include "core/goal/ReportSessions.h"

#include "core/database/daos/DeepSessionDao.h"
#include "core/goal/GoalMath.h"
#include "core/state/JsonVariant.h"

namespace pelto::goal {

ReportSessions::ReportSessions(db::DeepSessionDao *dao, QObject *parent)
    : DeepSessionListValue(dao->watchAll(), parent) {}

ReportSessions::~ReportSessions() = default;

void ReportSessions::recompute() {
    m_sessions = GoalMath::reportSessions(rows());
    m_value = state::toVariant(m_sessions).toList();
    publishData();
}

} // namespace pelto::goal
