#pragma once

#include "domain/entities/FocusScore.h"

#include <QCoro/QCoroTask>

namespace pelto::domain {

// Where computed focus scores are kept. UI thread.
class FocusScoreRepository {
public:
    virtual ~FocusScoreRepository() = default;

    // Completes when the score is stored; a storage error reaches the caller.
    virtual QCoro::Task<void> saveScore(FocusScore score) = 0;
};

} // namespace pelto::domain
