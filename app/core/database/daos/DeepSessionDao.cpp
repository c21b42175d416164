#include "core/database/daos/DeepSessionDao.h"

#include "core/database/AppDatabase.h"
#include "core/database/RecordText.h"
#include "core/platform/Clock.h"

namespace pelto::db {

namespace {
constexpr qint64 kListLimit = 500;
}

DeepSessionDao::DeepSessionDao(AppDatabase *database, platform::Clock *clock)
    : m_db(database)
    , m_clock(clock) {}

QCoro::Task<void> DeepSessionDao::insertSession(DeepSessionRecordsCompanion session) {
    co_await m_db->insert(&AppDatabase::deepSessionRecords(), session.toColumns(),
                          AppDatabase::InsertMode::Plain);
}

QCoro::Task<qint64> DeepSessionDao::updateSession(QString localId,
                                                  DeepSessionRecordsCompanion changes) {
    const Filter filter = Filter::equals(QStringLiteral("id"), localId);
    const qint64 changed =
        co_await m_db->update(&AppDatabase::deepSessionRecords(), changes.toColumns(), filter);
    co_return changed;
}

QCoro::Task<qint64> DeepSessionDao::markSynced(QString localId, QString cloudId) {
    DeepSessionRecordsCompanion changes;
    changes.synced = true;
    changes.cloudId = std::optional<QString>(std::move(cloudId));
    const Filter filter = Filter::equals(QStringLiteral("id"), localId);
    const qint64 changed =
        co_await m_db->update(&AppDatabase::deepSessionRecords(), changes.toColumns(), filter);
    co_return changed;
}

std::unique_ptr<LiveList<DeepSessionRecord>> DeepSessionDao::watchAll() {
    const QStringList tables{AppDatabase::deepSessionRecords().name()};
    return std::make_unique<LiveList<DeepSessionRecord>>(
        m_db, tables, [this] { return query(Filter{}, kListLimit); });
}

std::unique_ptr<LiveList<DeepSessionRecord>> DeepSessionDao::watchToday() {
    const QStringList tables{AppDatabase::deepSessionRecords().name()};
    auto list = std::make_unique<LiveList<DeepSessionRecord>>(m_db, tables,
                                                              [this] { return queryToday(); });
    list->refreshAtLocalMidnight(m_clock);
    return list;
}

QCoro::Task<std::vector<DeepSessionRecord>> DeepSessionDao::getAll() {
    std::vector<DeepSessionRecord> rows = co_await query(Filter{}, kListLimit);
    co_return rows;
}

QCoro::Task<std::vector<DeepSessionRecord>> DeepSessionDao::getRange(QDateTime from, QDateTime to) {
    const Filter filter = Filter::between(QStringLiteral("started_at"), toSql(from), toSql(to));
    std::vector<DeepSessionRecord> rows = co_await query(filter, std::nullopt);
    co_return rows;
}

QCoro::Task<std::vector<DeepSessionRecord>> DeepSessionDao::queryToday() {
    // The bound is read at every run, so a run after midnight already means the new day.
    // The date's first moment: where the clocks skip midnight, QDateTime(date, 00:00) is no
    // moment at all.
    const QDateTime midnight = m_clock->nowLocal().date().startOfDay();
    const std::vector<SqlValue> finished{QStringLiteral("completed"), QStringLiteral("cancelled")};
    const Filter filter = Filter::atLeast(QStringLiteral("started_at"), toSql(midnight)) &&
                          Filter::isIn(QStringLiteral("status"), finished);
    std::vector<DeepSessionRecord> rows = co_await query(filter, std::nullopt);
    co_return rows;
}

QCoro::Task<std::vector<DeepSessionRecord>> DeepSessionDao::query(Filter filter,
                                                                  std::optional<qint64> limit) {
    std::vector<OrderBy> order{{QStringLiteral("started_at"), true}};
    const std::vector<ResultRow> rows =
        co_await m_db->select(&AppDatabase::deepSessionRecords(), filter, order, limit);
    std::vector<DeepSessionRecord> out;
    out.reserve(rows.size());
    for (const ResultRow &row : rows)
        out.push_back(DeepSessionRecord::fromRow(row));
    co_return out;
}

} // namespace pelto::db
