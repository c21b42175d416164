#include "data/datasources/agent/AgentBootstrap.h"

#include "core/database/ActivityEventsCompanion.h"
#include "core/database/daos/ActivityDao.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "domain/entities/EventType.h"

#include <QDebug>

#include <exception>

namespace pelto::data {

AgentBootstrap::AgentBootstrap(AgentBridgeService *bridge, db::ActivityDao *activityDao,
                               QObject *parent)
    : QObject(parent)
    , m_bridge(bridge)
    , m_activityDao(activityDao) {}

QCoro::Task<int> AgentBootstrap::run() {
    co_await m_bridge->ensureRunning();
    const QList<domain::ActivityEvent> events = co_await m_bridge->backfillUnsyncedEvents();
    if (events.isEmpty())
        co_return 0;

    int stored = 0;
    for (const domain::ActivityEvent &event : events) {
        db::ActivityEventsCompanion row;
        row.id = event.id;
        row.timestamp = event.timestamp;
        row.type = domain::nameOf(event.type);
        row.appBundleId = event.appBundleId;
        row.windowTitle = event.windowTitle;
        QString failure;
        try {
            co_await m_activityDao->insertEvent(row);
            ++stored;
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!failure.isNull())
            qInfo().noquote()
                << QStringLiteral("AgentBridge: Skipped event %1: %2").arg(event.id, failure);
    }
    qInfo().noquote()
        << QStringLiteral("AgentBridge: Backfilled %1 / %2 events").arg(stored).arg(events.size());
    co_return stored;
}

} // namespace pelto::data
