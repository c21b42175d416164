#include "core/database/daos/ActivityDao.h"

#include "core/database/AppDatabase.h"
#include "core/platform/Clock.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace pelto::db {

namespace {
constexpr qint64 kYearSeconds = 31'536'000;
// Bound values per lookup statement, well under SQLite's limit.
constexpr qsizetype kIdsPerLookup = 500;

std::shared_ptr<std::vector<AppDatabase::Write>>
writesOf(const std::vector<ActivityEventsCompanion> &events) {
    auto writes = std::make_shared<std::vector<AppDatabase::Write>>();
    writes->reserve(events.size());
    for (const ActivityEventsCompanion &event : events)
        writes->push_back({event.toColumns(), AppDatabase::InsertMode::Plain});
    return writes;
}

} // namespace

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

QCoro::Task<void> ActivityDao::insertEvents(std::vector<ActivityEventsCompanion> events) {
    // Thousands of rows: their column values are built off the UI thread. (An awaited QFuture
    // hands out a copy of its result, hence the shared vector.)
    QFuture<std::shared_ptr<std::vector<AppDatabase::Write>>> building =
        QtConcurrent::run(&writesOf, std::move(events));
    const std::shared_ptr<std::vector<AppDatabase::Write>> writes = co_await building;
    co_await m_db->insertAll(&AppDatabase::activityEvents(), std::move(*writes));
}

QCoro::Task<QSet<QString>> ActivityDao::storedIds(QStringList ids) {
    QSet<QString> stored;
    for (qsizetype start = 0; start < ids.size(); start += kIdsPerLookup) {
        std::vector<SqlValue> chunk;
        for (const QString &id : ids.mid(start, kIdsPerLookup))
            chunk.push_back(toSql(id));
        const Filter filter = Filter::isIn(QStringLiteral("id"), std::move(chunk));
        std::vector<OrderBy> order;
        const std::vector<ResultRow> rows =
            co_await m_db->select(&AppDatabase::activityEvents(), filter, order, std::nullopt);
        for (const ResultRow &row : rows)
            stored.insert(ActivityEventRow::fromRow(row).id);
    }
    co_return stored;
}

} // namespace pelto::db
