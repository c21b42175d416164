#include "EventStore.h"

#include "AgentConstants.h"
#include "AgentError.h"
#include "Logger.h"
#include "Statement.h"
#include "Timestamp.h"
#include "paths/Paths.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace pelto::agent {

namespace {

constexpr std::string_view kInsertSql = "INSERT INTO events (timestamp, type, bundle_id, "
                                        "window_title, synced) VALUES (?, ?, ?, ?, 0)";
constexpr std::string_view kPruneSql = "DELETE FROM events WHERE timestamp < ? AND synced = 1";
constexpr std::string_view kLockFileName = ".agent.lock";

void createFolder(const std::string &folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw std::system_error(error, "Cannot create folder " + folder);
    }
}

// SQLite gives the -wal and -shm files the mode of the database file, so creating that file
// owner-only keeps all three private; SQLite itself would create it world-readable.
void createPrivateFile(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace

EventStore::EventStore(Logger &logger, const Clock &clock)
    : EventStore(logger, clock, paths::agentDataDir()) {}

EventStore::EventStore(Logger &logger, const Clock &clock, const std::string &folder)
    : m_logger(logger)
    , m_clock(clock) {
    createFolder(folder);
    // The lock comes before the database is touched, so a second agent changes nothing.
    m_lock = std::make_unique<InstanceLock>(folder + "/" + std::string(kLockFileName));

    m_dbPath = folder + "/" + std::string(kDbFileName);
    m_logger.log("Opening database at " + m_dbPath);

    createPrivateFile(m_dbPath);
    m_db = Connection::open(m_dbPath);
    if (!m_db.isOpen()) {
        const std::string reason = m_db.errorMessage();
        m_db.close();
        throw AgentError::database("Failed to open database: " + reason);
    }
    // The App writes the same file in short transactions; waiting briefly for its write lock
    // keeps an observation that would otherwise be dropped.
    sqlite3_busy_timeout(m_db.handle(), kBusyTimeoutMs);

    exec("PRAGMA journal_mode=WAL");
    if (!exec(kCreateTableSql)) {
        m_db.close();
        throw AgentError::database("Failed to create events table");
    }
    exec("CREATE INDEX IF NOT EXISTS idx_events_synced ON events(synced)");
    exec("CREATE INDEX IF NOT EXISTS idx_events_timestamp ON events(timestamp)");
}

EventStore::~EventStore() = default;

bool EventStore::exec(std::string_view sql) {
    const std::string text(sql);
    char *error = nullptr;
    if (m_db.handle() != nullptr &&
        sqlite3_exec(m_db.handle(), text.c_str(), nullptr, nullptr, &error) == SQLITE_OK) {
        return true;
    }
    const std::string reason = error != nullptr ? error : "unknown";
    m_logger.log("SQL error: " + reason + " (query: " + text.substr(0, 120) + ")");
    sqlite3_free(error);
    return false;
}

void EventStore::insertEvent(std::string_view type, const std::optional<std::string> &bundleId,
                             const std::optional<std::string> &windowTitle) {
    const std::string timestamp = formatUtcTimestamp(m_clock.now());
    Statement insert(m_db.handle(), kInsertSql);
    if (!insert.isPrepared()) {
        m_logger.log("Failed to prepare insert statement");
        return;
    }
    insert.bindText(1, timestamp);
    insert.bindText(2, type);
    insert.bind(3, bundleId);
    insert.bind(4, windowTitle);
    if (insert.step() != SQLITE_DONE) {
        m_logger.log("Failed to insert event: " + std::string(type));
    }
}

void EventStore::pruneOldEvents(int keepDays) {
    const std::string cutoff = formatUtcTimestamp(calendarDaysBefore(m_clock.now(), keepDays));
    Statement prune(m_db.handle(), kPruneSql);
    if (!prune.isPrepared()) {
        m_logger.log("Failed to prepare prune statement");
        return;
    }
    prune.bindText(1, cutoff);
    if (prune.step() != SQLITE_DONE) {
        m_logger.log("Failed to prune old events");
    }
}

} // namespace pelto::agent
