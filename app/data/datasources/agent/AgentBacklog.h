#pragma once

#include <QtGlobal>

#include <mutex>
#include <optional>

namespace pelto::data {

class AgentDbConnection;

// Which of the agent's rows belong to the start-up copy and which to the live poll, for one
// run. Once a start-up copy is announced (reserve), every row up to the highest id in the agent
// database when it is first read is the copy's: the copy stores those in the App's database
// before it marks them taken, and the live poll takes only rows above that id. Without a copy,
// the live poll takes every row. Shared by the UI thread (live poll) and the copy's worker
// thread, hence the lock.
class AgentBacklog {
public:
    // From now on the rows waiting at start-up are the start-up copy's.
    void reserve();
    // Fixes the boundary at `rowId` unless it is fixed already; the boundary in force.
    qint64 settle(qint64 rowId);
    // None when no copy was announced: the live poll takes every row. Otherwise the highest
    // row id that is the copy's, read from `db` the first time either side asks.
    std::optional<qint64> ceiling(AgentDbConnection &db);

private:
    std::mutex m_mutex;
    bool m_reserved = false;
    std::optional<qint64> m_ceiling;
};

} // namespace pelto::data
