#pragma once

#include "core/database/DeepSessionRecord.h"
#include "core/database/DeepSessionRecordsCompanion.h"
#include "core/database/Filter.h"
#include "core/database/LiveList.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

namespace pelto::platform {
class Clock;
}

namespace pelto::db {

class AppDatabase;

// Reads and writes deep_session_records, with the live lists of the streak, the report and
// today's deep-work time. Keeps no state; UI thread. Must outlive the live lists it hands out.
class DeepSessionDao {
public:
    DeepSessionDao(AppDatabase *database, platform::Clock *clock);

    // A plain insert.
    QCoro::Task<void> insertSession(DeepSessionRecordsCompanion session);
    // Writes the present members to the row `localId`; gives the rows changed. A value set
    // with nothing present sends no statement and gives 0.
    QCoro::Task<qint64> updateSession(QString localId, DeepSessionRecordsCompanion changes);
    // Marks the row `localId` as stored in the backend under `cloudId`; gives the rows changed.
    QCoro::Task<qint64> markSynced(QString localId, QString cloudId);

    // The 500 newest sessions by start, newest first, delivered again after every change.
    std::unique_ptr<LiveList<DeepSessionRecord>> watchAll();
    // Today's finished (completed or cancelled) sessions, newest first, delivered again after
    // every change and at each local midnight.
    std::unique_ptr<LiveList<DeepSessionRecord>> watchToday();

    QCoro::Task<std::vector<DeepSessionRecord>> getAll();
    // Sessions whose start lies between `from` and `to` (both included), newest first.
    QCoro::Task<std::vector<DeepSessionRecord>> getRange(QDateTime from, QDateTime to);

private:
    QCoro::Task<std::vector<DeepSessionRecord>> queryToday();
    QCoro::Task<std::vector<DeepSessionRecord>> query(Filter filter, std::optional<qint64> limit);

    AppDatabase *m_db;
    platform::Clock *m_clock;
};

} // namespace pelto::db
