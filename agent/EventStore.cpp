#include "EventStore.h"

#include "AgentConstants.h"
#include "AgentError.h"
#include "Logger.h"
#include "Statement.h"
#include "Timestamp.h"
#include "paths/Paths.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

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

// Another connection holds the write lock (the App's transaction, a backup tool). The row can
// be written later; any other failure will not go away by waiting.
bool isLockResult(int result) {
    const int primary = result & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string reasonOf(sqlite3 *db) {
    return db != nullptr ? sqlite3_errmsg(db) : "no open database";
}

// What SQLite's quick check finds: the damage, if any, or that another connection's lock kept it
// from looking.
struct QuickCheck {
    std::optional<std::string> damage;
    std::optional<std::string> locked;
};

QuickCheck quickCheck(sqlite3 *db) {
    sqlite3_stmt *check = nullptr;
    int result = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    std::string problems;
    if (result == SQLITE_OK) {
        while ((result = sqlite3_step(check)) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(check, 0));
            const std::string line = text != nullptr ? text : "";
            if (line != "ok" && problems.size() < 400) {
                problems += (problems.empty() ? "" : "; ") + line;
            }
        }
    }
    const int primary = result & 0xff;
    const std::string reason = sqlite3_errmsg(db);
    sqlite3_finalize(check);
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        return {reason, std::nullopt};
    }
    if (!problems.empty()) {
        return {problems, std::nullopt};
    }
    if (isLockResult(result)) {
        return {std::nullopt, reason};
    }
    return {};
}

// SQLite opens a file it may not write read-only without saying why; the system does.
std::string readOnlyReason(const std::string &path) {
    std::string reason = sqlite3_errstr(SQLITE_READONLY);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
    } else {
        reason += std::string(" (") + std::strerror(errno) + ")";
    }
    return reason;
}

// "2026-12-17T05:30:12Z" -> "20261217T053012Z", for file names.
std::string compactTimestamp(std::chrono::system_clock::time_point moment) {
    std::string stamp = formatUtcTimestamp(moment);
    std::erase(stamp, '-');
    std::erase(stamp, ':');
    return stamp;
}

} // namespace

EventStore::EventStore(Logger &logger, const Clock &clock, TimerQueue *retryTimers,
                       const LockWait &lockWait)
    : EventStore(logger, clock, paths::agentDataDir(), retryTimers, lockWait) {}

EventStore::EventStore(Logger &logger, const Clock &clock, const std::string &folder,
                       TimerQueue *retryTimers, const LockWait &lockWait)
    : m_logger(logger)
    , m_clock(clock)
    , m_retryTimers(retryTimers)
    , m_folder(folder) {
    open(lockWait);
}

EventStore::~EventStore() {
    cancelRetry();
}

void EventStore::open(const LockWait &lockWait) {
    createFolder(m_folder);
    // The lock comes before the database is touched, so a second agent changes nothing. A lock
    // still in place is kept: flock() would refuse this process a second one on the same file.
    if (!m_lock) {
        m_lock = std::make_unique<InstanceLock>(m_folder + "/" + std::string(kLockFileName));
    }

    m_dbPath = m_folder + "/" + std::string(kDbFileName);
    m_logger.log("Opening database at " + m_dbPath);

    // Another connection may hold the database for longer than the busy timeout (a long App
    // transaction, a backup, a tool in exclusive mode). Giving up would leave nothing recording
    // until the next start; like the rows that meet a lock, the start waits it out. The
    // instance lock stays held meanwhile, so the App sees this agent as the one that runs.
    bool waited = false;
    for (;;) {
        const std::optional<std::string> locked = openDatabase();
        if (!locked) {
            break;
        }
        if (!lockWait) {
            throw AgentError::database("Database is locked: " + *locked);
        }
        if (!waited) {
            m_logger.log("Database busy (" + *locked + ") — waiting for it before starting");
            waited = true;
        }
        if (!lockWait()) {
            m_lock->markStopped();
            throw OpeningAbandoned("stopped waiting for the database");
        }
    }
    if (waited) {
        m_logger.log("Database free again — starting");
    }

    struct stat info {};
    if (::stat(m_dbPath.c_str(), &info) == 0) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
    }
}

std::optional<std::string> EventStore::openDatabase() {
    for (bool checked = false;;) {
        createPrivateFile(m_dbPath);
        m_db = Connection::open(m_dbPath);
        if (!m_db.isOpen()) {
            const std::string reason = m_db.errorMessage();
            m_db.close();
            throw AgentError::database("Failed to open database: " + reason);
        }
        // Every insert would fail; better a fatal start that says why than a silent run.
        if (sqlite3_db_readonly(m_db.handle(), "main") == 1) {
            m_db.close();
            throw AgentError::database("Database is read-only: " + readOnlyReason(m_dbPath));
        }
        // The App writes the same file in short transactions; waiting briefly for its write
        // lock keeps most observations out of the waiting list.
        sqlite3_busy_timeout(m_db.handle(), kBusyTimeoutMs);
        if (checked) {
            break;
        }
        checked = true;
        const QuickCheck check = quickCheck(m_db.handle());
        if (check.locked) {
            m_db.close();
            return check.locked;
        }
        if (!check.damage) {
            break;
        }
        m_db.close();
        moveDamagedFileAside(*check.damage);
    }

    // Each statement either does its work or meets a lock; a lock is waited out as a whole.
    // Other failures of the journal mode and the indexes cost speed, not rows, and are only
    // logged.
    enum class Need { optional, required };
    const std::pair<std::string_view, Need> setup[] = {
        {"PRAGMA journal_mode=WAL", Need::optional},
        {kCreateTableSql, Need::required},
        {"CREATE INDEX IF NOT EXISTS idx_events_synced ON events(synced)", Need::optional},
        {"CREATE INDEX IF NOT EXISTS idx_events_timestamp ON events(timestamp)", Need::optional},
    };
    for (const auto &[sql, need] : setup) {
        std::string reason;
        const int result = run(sql, reason);
        if (result == SQLITE_OK) {
            continue;
        }
        if (isLockResult(result)) {
            m_db.close();
            return reason;
        }
        logFailed(sql, reason);
        if (need == Need::required) {
            m_db.close();
            throw AgentError::database("Failed to create events table");
        }
    }
    return std::nullopt;
}

// Damaged pages make every insert fail while the process looks healthy. The file is kept
// (someone may want to recover it) under a name that says when it was set aside.
void EventStore::moveDamagedFileAside(const std::string &reason) {
    const std::string aside = m_dbPath + ".corrupt-" + compactTimestamp(m_clock.now());
    for (const std::string suffix : {"", "-wal", "-shm"}) {
        const std::string from = m_dbPath + suffix;
        if (::rename(from.c_str(), (aside + suffix).c_str()) != 0 && errno != ENOENT) {
            throw AgentError::database("Cannot move the damaged database " + from +
                                       " aside: " + std::strerror(errno));
        }
    }
    m_logger.log("Database " + m_dbPath + " is damaged (" + reason + ") — moved it to " + aside +
                 " and starting a fresh one");
}

int EventStore::run(std::string_view sql, std::string &reason) {
    const std::string text(sql);
    char *error = nullptr;
    const int result = m_db.handle() != nullptr
                           ? sqlite3_exec(m_db.handle(), text.c_str(), nullptr, nullptr, &error)
                           : SQLITE_MISUSE;
    reason = error != nullptr ? error : "unknown";
    sqlite3_free(error);
    return result;
}

void EventStore::logFailed(std::string_view sql, const std::string &reason) {
    m_logger.log("SQL error: " + reason + " (query: " + std::string(sql.substr(0, 120)) + ")");
}

bool EventStore::exec(std::string_view sql) {
    std::string reason;
    if (run(sql, reason) == SQLITE_OK) {
        return true;
    }
    logFailed(sql, reason);
    return false;
}

EventStore::Write EventStore::write(const Row &row) {
    sqlite3 *db = m_db.handle();
    Statement insert(db, kInsertSql);
    if (!insert.isPrepared()) {
        if (db != nullptr && isLockResult(sqlite3_errcode(db))) {
            return Write::locked;
        }
        m_logger.log("Failed to prepare insert statement (" + reasonOf(db) + ")");
        return Write::failed;
    }
    insert.bindText(1, row.timestamp);
    insert.bindText(2, row.type);
    insert.bind(3, row.bundleId);
    insert.bind(4, row.windowTitle);
    const int result = insert.step();
    if (result == SQLITE_DONE) {
        return Write::done;
    }
    if (isLockResult(result)) {
        return Write::locked;
    }
    m_logger.log("Failed to insert event: " + row.type + " (" + reasonOf(db) + ")");
    return Write::failed;
}

void EventStore::insertEvent(std::string_view type, const std::optional<std::string> &bundleId,
                             const std::optional<std::string> &windowTitle) {
    // Stamped now: a row that has to wait still says when it happened, so the time until the
    // next row is credited to the right application.
    Row row{formatUtcTimestamp(m_clock.now()), std::string(type), bundleId, windowTitle};
    if (!m_waiting.empty()) {
        writeWaitingRows();
    }
    if (m_waiting.empty()) {
        if (write(row) != Write::locked) {
            return;
        }
        m_logger.log("Database busy (" + reasonOf(m_db.handle()) +
                     ") — keeping rows in memory until they can be written");
    }
    keepWaiting(std::move(row));
}

void EventStore::keepWaiting(Row row) {
    if (m_waiting.size() >= kMaxWaitingRows) {
        m_logger.log("Failed to insert event: " + row.type + " (database is locked; " +
                     std::to_string(m_waiting.size()) + " rows already waiting)");
        return;
    }
    m_waiting.push_back(std::move(row));
    scheduleRetry();
}

bool EventStore::writeWaitingRows() {
    // Once rows wait, the lock is a long one: waiting out the busy timeout at every observation
    // would stall the run loop, and X events queued meanwhile collapse into fewer switches. Try
    // without waiting; the retry timer and the next observation come soon enough.
    sqlite3 *db = m_db.handle();
    if (db != nullptr) {
        sqlite3_busy_timeout(db, 0);
    }
    std::size_t written = 0;
    while (!m_waiting.empty()) {
        const Write outcome = write(m_waiting.front());
        if (outcome == Write::locked) {
            break;
        }
        m_waiting.pop_front();
        if (outcome == Write::done) {
            ++written;
        }
    }
    if (db != nullptr) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
    }
    m_writtenAfterWaiting += written;
    if (!m_waiting.empty()) {
        return false;
    }
    cancelRetry();
    if (m_writtenAfterWaiting > 0) {
        m_logger.log("Wrote " + std::to_string(m_writtenAfterWaiting) +
                     " rows that waited for the database");
        m_writtenAfterWaiting = 0;
    }
    return true;
}

void EventStore::scheduleRetry() {
    if (m_retryTimers != nullptr && !m_retryTimer) {
        m_retryTimer =
            m_retryTimers->addRepeating(kWaitingRetryInterval, [this] { writeWaitingRows(); });
    }
}

void EventStore::cancelRetry() {
    if (m_retryTimers != nullptr && m_retryTimer) {
        m_retryTimers->cancel(*m_retryTimer);
    }
    m_retryTimer.reset();
}

void EventStore::pruneOldEvents(int keepDays) {
    const std::string cutoff = formatUtcTimestamp(calendarDaysBefore(m_clock.now(), keepDays));
    sqlite3 *db = m_db.handle();
    Statement prune(db, kPruneSql);
    if (!prune.isPrepared()) {
        m_logger.log("Failed to prepare prune statement (" + reasonOf(db) + ")");
        return;
    }
    prune.bindText(1, cutoff);
    if (prune.step() != SQLITE_DONE) {
        m_logger.log("Failed to prune old events (" + reasonOf(db) + ")");
    }
}

EventStore::Location EventStore::checkLocation() {
    if (!m_db.isOpen()) {
        return Location::unchanged;
    }
    struct stat info {};
    if (::stat(m_dbPath.c_str(), &info) == 0 && info.st_dev == m_device && info.st_ino == m_inode &&
        m_lock->isInPlace()) {
        return Location::unchanged;
    }
    if (m_lastRelocationError.empty()) {
        m_logger.log("Database " + m_dbPath +
                     " was deleted or replaced while in use — making a fresh folder, database "
                     "and lock");
    }

    // Until the new ones open, the old connection and lock stay: rows go on into the old file
    // rather than nowhere, and the next check tries again.
    std::unique_ptr<InstanceLock> oldLock;
    if (!m_lock->isInPlace()) {
        oldLock = std::move(m_lock);
    }
    Connection oldDb = std::move(m_db);
    const dev_t oldDevice = m_device;
    const ino_t oldInode = m_inode;
    auto restore = [&] {
        m_db = std::move(oldDb);
        if (oldLock) {
            m_lock = std::move(oldLock);
        }
        m_device = oldDevice;
        m_inode = oldInode;
    };
    try {
        // No waiting here: the run loop must go on. A lock makes this check fail, and the next
        // one tries again.
        open({});
    } catch (const InstanceLock::Held &held) {
        restore();
        m_logger.log(std::string("Another PeltoAgent holds ") + held.what() + " — exiting");
        return Location::takenOver;
    } catch (const std::exception &error) {
        restore();
        if (m_lastRelocationError != error.what()) {
            m_lastRelocationError = error.what();
            m_logger.log("Cannot open a fresh database: " + m_lastRelocationError +
                         " — trying again in 5 seconds");
        }
        return Location::unavailable;
    }
    m_lastRelocationError.clear();
    oldDb.close();
    oldLock.reset();
    writeWaitingRows();
    return Location::reopened;
}

void EventStore::markStopped() {
    if (m_lock) {
        m_lock->markStopped();
    }
}

void EventStore::close() {
    // The last chance for rows that wait: worth the busy timeout, which the retries skip.
    while (m_db.isOpen() && !m_waiting.empty() && write(m_waiting.front()) != Write::locked) {
        m_waiting.pop_front();
    }
    if (!m_waiting.empty()) {
        m_logger.log("Lost " + std::to_string(m_waiting.size()) +
                     " rows that waited for the database (" + reasonOf(m_db.handle()) + ")");
        m_waiting.clear();
    }
    cancelRetry();
    m_db.close();
}

} // namespace pelto::agent
