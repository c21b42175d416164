#include "features/goal/ReportSessions.h"

#include "core/database/daos/DeepSessionDao.h"
#include "features/goal/GoalMath.h"

namespace pelto::goal {

ReportSessions::ReportSessions(db::DeepSessionDao *dao, QObject *parent)
    : QObject(parent)
    , m_list(dao->watchAll()) {
    connect(m_list.get(), &db::LiveQuery::updated, this, [this] {
        m_value = GoalMath::reportSessions(m_list->rows());
        m_status = di::AsyncStatus::Data;
        m_error.clear();
        emit changed();
    });
    connect(m_list.get(), &db::LiveQuery::errorOccurred, this, [this](const QString &message) {
        m_status = di::AsyncStatus::Error;
        m_error = message;
        emit changed();
    });
}

ReportSessions::~ReportSessions() = default;

} // namespace pelto::goal
