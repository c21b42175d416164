#include "data/repositories/FocusScoreRepositoryImpl.h"

#include "core/database/daos/FocusScoreDao.h"

namespace pelto::data {

FocusScoreRepositoryImpl::FocusScoreRepositoryImpl(db::FocusScoreDao *dao)
    : m_dao(dao) {}

QCoro::Task<void> FocusScoreRepositoryImpl::saveScore(domain::FocusScore score) {
    const db::FocusScoresCompanion row = db::FocusScoresCompanion::insert(
        score.timestamp, score.score, domain::nameOf(score.state), score.switchCount,
        score.socialSeconds, score.microSessionCount);
    co_await m_dao->insertScore(row);
}

} // namespace pelto::data
