#include "core/database/daos/ActivityDao.h"

#include "core/database/AppDatabase.h"
#include "core/platform/Clock.h"

namespace pelto::db {

namespace {
constexpr qint64 kYearSeconds = 31'536'000;
}

ActivityDao::ActivityDao(AppDatabase *database, platform::Clock *clock)
    : m_db(database)
    , m_clock(clock) {}

QCoro::Task<std::vector<ActivityEventRow>> ActivityDao::getRecentEvents() {
    const QDateTime since = m_clock->nowLocal().addSecs(-kYearSeconds);
    const Filter filter = Filter::atLeast(QStringLiteral("timestamp"), toSql(since));
    std::vector<OrderBy> order{{QStringLiteral("timestamp"), true}};
    const std::vector<ResultRow> rows =
        co_await m_db->select(&AppDatabase::activityEvents(), filter, order, std::nullopt);
    std::vector<ActivityEventRow> out;
    out.reserve(rows.size());
    for (const ResultRow &row : rows)
        out.push_back(ActivityEventRow::fromRow(row));
    co_return out;
}

QCoro::Task<void> ActivityDao::insertEvent(ActivityEventsCompanion event) {
    co_await m_db->insert(&AppDatabase::activityEvents(), event.toColumns(),
                          AppDatabase::InsertMode::Plain);
}

} // namespace pelto::db
