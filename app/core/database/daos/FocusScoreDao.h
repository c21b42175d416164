#pragma once

#include "core/database/FocusScoreRow.h"
#include "core/database/FocusScoresCompanion.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace pelto::db {

class AppDatabase;
class TableDefinition;

// Reads and writes focus_scores. Keeps no state; UI thread.
class FocusScoreDao {
public:
    explicit FocusScoreDao(AppDatabase *database);

    // The table definition, for readers that build their own query.
    const TableDefinition &focusScores() const;

    // Insert or replace: a score of the same second replaces the stored one.
    QCoro::Task<void> insertScore(FocusScoresCompanion score);
    // Scores whose time lies between `from` and `to` (both included), oldest first.
    QCoro::Task<std::vector<FocusScoreRow>> getScores(QDateTime from, QDateTime to);

private:
    AppDatabase *m_db;
};

} // namespace pelto::db
