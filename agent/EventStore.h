#pragma once

#include "Clock.h"
#include "Connection.h"
#include "InstanceLock.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pelto::agent {

class Logger;

// The agent's event database agent_events.db: creates the file and its one table, appends one
// row per observation and deletes old rows the App has taken. Owns the agent's only connection
// and the instance lock of the data folder; lives on the agent's one thread for the whole run.
class EventStore {
public:
    static constexpr std::string_view kCreateTableSql =
        "CREATE TABLE IF NOT EXISTS events (\n"
        "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
        "    timestamp TEXT NOT NULL,\n"
        "    type TEXT NOT NULL,\n"
        "    bundle_id TEXT,\n"
        "    window_title TEXT,\n"
        "    synced INTEGER DEFAULT 0\n"
        ");";

    // Creates `folder` with its parents, takes the instance lock there and opens or creates the
    // database in it. Throws std::system_error when the folder or lock file cannot be made,
    // InstanceLock::Held when another agent runs, and AgentError when SQLite fails.
    EventStore(Logger &logger, const Clock &clock, const std::string &folder);
    // The same on pelto::paths::agentDataDir().
    EventStore(Logger &logger, const Clock &clock);
    ~EventStore();
    EventStore(const EventStore &) = delete;
    EventStore &operator=(const EventStore &) = delete;

    // Runs SQL without results; logs and returns false on failure.
    bool exec(std::string_view sql);

    // Appends one row stamped now with synced 0. A failure is logged and the row is dropped.
    void insertEvent(std::string_view type, const std::optional<std::string> &bundleId,
                     const std::optional<std::string> &windowTitle);

    // Deletes rows the App has taken (synced 1) that are older than `keepDays` calendar days.
    void pruneOldEvents(int keepDays);

    bool isOpen() const { return m_db.isOpen(); }
    // Closes the connection; later calls find no database and do nothing.
    void close() { m_db.close(); }

    const std::string &dbPath() const { return m_dbPath; }

private:
    Logger &m_logger;
    const Clock &m_clock;
    std::unique_ptr<InstanceLock> m_lock;
    Connection m_db;
    std::string m_dbPath;
};

} // namespace pelto::agent
