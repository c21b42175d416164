#include "core/database/LiveQuery.h"

#include "core/database/AppDatabase.h"
#include "core/platform/Clock.h"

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
    m_midnight = clock->createTimer();
    connect(m_midnight.get(), &platform::Timer::timeout, this, [this] {
        runOnce();
        armMidnightTimer();
    });
    armMidnightTimer();
}

void LiveQuery::armMidnightTimer() {
    if (!m_clock)
        return;
    const QDateTime now = m_clock->nowLocal();
    const QDateTime next = QDateTime(now.date().addDays(1), QTime(0, 0));
    // At least a millisecond, so a timer that fires a hair early cannot spin.
    const qint64 ms = std::max<qint64>(now.msecsTo(next), 1);
    m_midnight->start(std::chrono::milliseconds(ms), false);
}

} // namespace pelto::db
