#include "core/database/daos/SessionDao.h"

#include "core/database/AppDatabase.h"
#include "core/database/RecordText.h"

namespace pelto::db {

SessionDao::SessionDao(AppDatabase *database)
    : m_db(database) {}

QCoro::Task<std::vector<Session>> SessionDao::getSessions(QDateTime from, QDateTime to) {
    const Filter filter = Filter::between(QStringLiteral("start_time"), toSql(from), toSql(to));
    std::vector<OrderBy> order{{QStringLiteral("start_time"), true}};
    const std::vector<ResultRow> rows =
        co_await m_db->select(&AppDatabase::sessions(), filter, order, std::nullopt);
    std::vector<Session> out;
    out.reserve(rows.size());
    for (const ResultRow &row : rows)
        out.push_back(Session::fromRow(row));
    co_return out;
}

} // namespace pelto::db
