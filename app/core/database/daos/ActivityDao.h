#pragma once

#include "core/database/ActivityEventRow.h"
#include "core/database/ActivityEventsCompanion.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QStringList>

#include <vector>

namespace pelto::platform {
class Clock;
}

namespace pelto::db {

class AppDatabase;

// Reads and writes activity_events. Keeps no state; UI thread. Errors are thrown to the caller.
class ActivityDao {
public:
    ActivityDao(AppDatabase *database, platform::Clock *clock);

    // The events of the last 365 days (of 86,400 s) before now, newest first.
    QCoro::Task<std::vector<ActivityEventRow>> getRecentEvents();
    // A plain insert: an id already stored fails the call and leaves the stored row alone.
    QCoro::Task<void> insertEvent(ActivityEventsCompanion event);
    // Plain inserts in one transaction: all of them, or on the first failure none.
    QCoro::Task<void> insertEvents(std::vector<ActivityEventsCompanion> events);
    // Those of `ids` that are stored.
    QCoro::Task<QSet<QString>> storedIds(QStringList ids);

private:
    AppDatabase *m_db;
    platform::Clock *m_clock;
};

} // namespace pelto::db
