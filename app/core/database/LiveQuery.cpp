#include "core/database/LiveQuery.h"

#include "core/database/AppDatabase.h"
#include "core/platform/Clock.h"
#include "core/platform/LocalTime.h"

namespace pelto::db {

LiveQuery::LiveQuery(AppDatabase *database, QStringList tables, QObject *parent)
    : QObject(parent)
    , m_tables(std::move(tables)) {
    connect(database, &AppDatabase::tableUpdated, this, &LiveQuery::onTableUpdated);
}

LiveQuery::~LiveQuery() = default;

void LiveQuery::start() {
    runOnce();
}

void LiveQuery::onTableUpdated(const QString &table) {
    if (m_tables.contains(table))
        runOnce();
}

void LiveQuery::refreshAtLocalMidnight(platform::Clock *clock) {
    m_clock = clock;
    m_midnight = clock->createWallAlarm();
    connect(m_midnight.get(), &platform::WallAlarm::reached, this, [this] {
        runOnce();
        armMidnightTimer();
    });
    armMidnightTimer();
}

void LiveQuery::armMidnightTimer() {
    if (!m_clock)
        return;
    m_midnight->start(platform::nextLocalMidnight(m_clock->nowLocal()));
}

} // namespace pelto::db
