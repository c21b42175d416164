#pragma once

#include "Clock.h"
#include "Connection.h"
#include "InstanceLock.h"
#include "TimerQueue.h"

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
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

    // How many rows may wait in memory for another connection's write lock. At one observation
    // a second that is hours of a lock; beyond it new rows are dropped, the waiting ones kept.
    static constexpr std::size_t kMaxWaitingRows = 10'000;
    // How soon rows that met a lock are tried again when no new observation comes first.
    static constexpr std::chrono::seconds kWaitingRetryInterval{1};

    // Called while another connection's lock keeps the database from being set up: waits a
    // moment and returns true to try again, or false to give up (the agent is asked to end).
    using LockWait = std::function<bool()>;

    // The wait for a lock at opening was given up.
    class OpeningAbandoned : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Creates `folder` with its parents, takes the instance lock there and opens or creates the
    // database in it. A database that fails SQLite's quick check is moved aside and a fresh one
    // started. Throws std::system_error when the folder or lock file cannot be made,
    // InstanceLock::Held when another agent runs, and AgentError when SQLite fails or the file
    // cannot be written. A database another connection keeps locked is waited for through
    // `lockWait`, holding the instance lock meanwhile, for as long as it says (OpeningAbandoned
    // when it gives up); without one a lock is an AgentError. `retryTimers`, when given, retries
    // rows that met a lock without waiting for the next observation.
    EventStore(Logger &logger, const Clock &clock, const std::string &folder,
               TimerQueue *retryTimers = nullptr, const LockWait &lockWait = {});
    // The same on pelto::paths::agentDataDir().
    EventStore(Logger &logger, const Clock &clock, TimerQueue *retryTimers = nullptr,
               const LockWait &lockWait = {});
    ~EventStore();
    EventStore(const EventStore &) = delete;
    EventStore &operator=(const EventStore &) = delete;

    // Runs SQL without results; logs and returns false on failure.
    bool exec(std::string_view sql);

    // Appends one row stamped now with synced 0. A row that meets another connection's write
    // lock waits in memory, in order, and is written before any later row; other failures are
    // logged with SQLite's reason and the row is dropped.
    void insertEvent(std::string_view type, const std::optional<std::string> &bundleId,
                     const std::optional<std::string> &windowTitle);

    // Rows that met a lock and are not written yet.
    std::size_t waitingRows() const { return m_waiting.size(); }
    // Tries to write the waiting rows now; true when none is left.
    bool writeWaitingRows();

    // Deletes rows the App has taken (synced 1) that are older than `keepDays` calendar days.
    void pruneOldEvents(int keepDays);

    // Whether the database file at dbPath() is still the one this store writes. When the folder
    // or the file was deleted or replaced, makes the folder, the lock and a fresh database again.
    enum class Location {
        unchanged,
        // A fresh folder, lock and database are in use.
        reopened,
        // Another agent took the new lock first; this one should end.
        takenOver,
        // Could not be made again; the old connection stays and the next check tries again.
        unavailable,
    };
    Location checkLocation();

    bool isOpen() const { return m_db.isOpen(); }
    // The agent ends on purpose (see InstanceLock::markStopped()).
    void markStopped();
    // Writes what still waits if it can, then closes the connection; later calls find no
    // database and do nothing.
    void close();

    const std::string &dbPath() const { return m_dbPath; }

private:
    struct Row {
        std::string timestamp;
        std::string type;
        std::optional<std::string> bundleId;
        std::optional<std::string> windowTitle;
    };
    enum class Write { done, locked, failed };

    // Makes the folder, takes the lock and opens the database in it; throws like the constructor.
    void open(const LockWait &lockWait);
    // Opens the database file and sets up its journal mode, table and indexes. Returns SQLite's
    // reason when another connection's lock stopped it, with the connection closed again; throws
    // for other failures.
    std::optional<std::string> openDatabase();
    void moveDamagedFileAside(const std::string &reason);
    // Runs SQL without results; SQLite's result code, with its reason in `reason`.
    int run(std::string_view sql, std::string &reason);
    void logFailed(std::string_view sql, const std::string &reason);
    Write write(const Row &row);
    void keepWaiting(Row row);
    void scheduleRetry();
    void cancelRetry();

    Logger &m_logger;
    const Clock &m_clock;
    TimerQueue *m_retryTimers = nullptr;
    std::string m_folder;
    std::unique_ptr<InstanceLock> m_lock;
    Connection m_db;
    std::string m_dbPath;
    // The database file as opened, to notice it being deleted or replaced under us.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::string m_lastRelocationError;

    std::deque<Row> m_waiting;
    std::size_t m_writtenAfterWaiting = 0;
    std::optional<TimerQueue::TimerId> m_retryTimer;
};

} // namespace pelto::agent
