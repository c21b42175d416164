#pragma once

#include "core/database/AppDatabase.h"

#include <QCoro/QCoroTask>

// How many backend writes wait in the given pelto.db's offline queue.
inline QCoro::Task<qint64> pendingCount(pelto::db::AppDatabase *database) {
    const std::vector<pelto::db::ResultRow> rows = co_await database->select(
        &pelto::db::AppDatabase::pendingSyncOperations(), pelto::db::Filter(), {}, std::nullopt);
    co_return qint64(rows.size());
}
