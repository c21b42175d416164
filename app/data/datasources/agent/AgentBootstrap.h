#pragma once

#include "domain/entities/ActivityEvent.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>

namespace pelto::db {
class ActivityDao;
}

namespace pelto::data {

class AgentBridgeService;

// The start-up job at the agent boundary: makes sure the agent runs (with the user's consent),
// then copies every event waiting at start-up into the App's activity_events table, 5,000 rows
// (one transaction) at a time, and marks each batch taken in the agent's database only after
// the App's database holds it. Runs once per start; the agent database is read on a worker
// thread and the rows are stored on the App database's thread, so the UI thread only hands
// values over. The registry keeps it for the run and reads its result.
class AgentBootstrap : public QObject {
    Q_OBJECT
public:
    AgentBootstrap(AgentBridgeService *bridge, db::ActivityDao *activityDao,
                   QObject *parent = nullptr);

    // The number of events stored. A failure to reach the agent or to open its database reaches
    // the caller; an event that cannot be stored is logged and skipped, and its row stays
    // waiting for the next start (unless the App already holds its id).
    QCoro::Task<int> run();

private:
    struct BatchOutcome {
        int stored = 0;
        // Rows whose events could not be stored, for other reasons than being held already.
        QSet<qint64> unstoredRowIds;
    };
    QCoro::Task<BatchOutcome> storeBatch(QList<domain::ActivityEvent> events);

    AgentBridgeService *m_bridge;
    db::ActivityDao *m_activityDao;
};

} // namespace pelto::data
