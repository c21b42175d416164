#pragma once

#include "domain/repositories/FocusScoreRepository.h"

namespace pelto::db {
class FocusScoreDao;
}

namespace pelto::data {

// Stores focus scores as rows of focus_scores through the DAO it was given (which outlives it).
// UI thread.
class FocusScoreRepositoryImpl final : public domain::FocusScoreRepository {
public:
    explicit FocusScoreRepositoryImpl(db::FocusScoreDao *dao);

    // A score of the same second replaces the stored one.
    QCoro::Task<void> saveScore(domain::FocusScore score) override;

private:
    db::FocusScoreDao *m_dao;
};

} // namespace pelto::data
