#pragma once

#include "core/database/ActivityEventRow.h"
#include "core/database/ActivityEventsCompanion.h"

#include <QCoro/QCoroTask>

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

private:
    AppDatabase *m_db;
    platform::Clock *m_clock;
};

} // namespace pelto::db
