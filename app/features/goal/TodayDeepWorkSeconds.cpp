#include "features/goal/TodayDeepWorkSeconds.h"

#include "core/database/daos/DeepSessionDao.h"
#include "features/goal/GoalMath.h"

namespace pelto::goal {

TodayDeepWorkSeconds::TodayDeepWorkSeconds(db::DeepSessionDao *dao, QObject *parent)
    : QObject(parent)
    , m_list(dao->watchToday()) {
    connect(m_list.get(), &db::LiveQuery::updated, this, [this] {
        m_value = GoalMath::elapsedSecondsSum(m_list->rows());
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

TodayDeepWorkSeconds::~TodayDeepWorkSeconds() = default;

} // namespace pelto::goal
