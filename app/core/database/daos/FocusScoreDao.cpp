#include "core/database/daos/FocusScoreDao.h"

#include "core/database/AppDatabase.h"
#include "core/database/RecordText.h"

namespace pelto::db {

FocusScoreDao::FocusScoreDao(AppDatabase *database)
    : m_db(database) {}

const TableDefinition &FocusScoreDao::focusScores() const {
    return AppDatabase::focusScores();
}

QCoro::Task<void> FocusScoreDao::insertScore(FocusScoresCompanion score) {
    co_await m_db->insert(&AppDatabase::focusScores(), score.toColumns(),
                          AppDatabase::InsertMode::OrReplace);
}

QCoro::Task<std::vector<FocusScoreRow>> FocusScoreDao::getScores(QDateTime from, QDateTime to) {
    const Filter filter = Filter::between(QStringLiteral("timestamp"), toSql(from), toSql(to));
    std::vector<OrderBy> order{{QStringLiteral("timestamp"), false}};
    const std::vector<ResultRow> rows =
        co_await m_db->select(&AppDatabase::focusScores(), filter, order, std::nullopt);
    std::vector<FocusScoreRow> out;
    out.reserve(rows.size());
    for (const ResultRow &row : rows)
        out.push_back(FocusScoreRow::fromRow(row));
    co_return out;
}

} // namespace pelto::db
