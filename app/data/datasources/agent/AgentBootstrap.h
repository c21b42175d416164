#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

namespace pelto::db {
class ActivityDao;
}

namespace pelto::data {

class AgentBridgeService;

// The start-up job at the agent boundary: makes sure the agent runs (with the user's consent),
// then copies the agent's waiting events into the App's activity_events table in one
// transaction. Runs once per start; the agent database is read on a worker thread and the rows
// are stored on the App database's thread, so the UI thread only hands values over. The
// registry keeps it for the run and reads its result.
class AgentBootstrap : public QObject {
    Q_OBJECT
public:
    AgentBootstrap(AgentBridgeService *bridge, db::ActivityDao *activityDao,
                   QObject *parent = nullptr);

    // The number of events stored. A failure to reach the agent or to read its rows reaches
    // the caller; an event that cannot be stored is logged and skipped, and unless the App
    // already holds its id, its row is marked untaken again for the next start.
    QCoro::Task<int> run();

private:
    AgentBridgeService *m_bridge;
    db::ActivityDao *m_activityDao;
};

} // namespace pelto::data
