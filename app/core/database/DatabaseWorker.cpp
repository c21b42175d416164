#include "core/database/DatabaseWorker.h"

#include "core/database/Filter.h"
#include "core/database/Migration.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto::db {

namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

// Takes group and other access away from `path` when it is ours to change: never from a shared
// folder (a sticky one such as /tmp) or something another user owns.
void makePrivate(const QByteArray &path, mode_t mode) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & S_ISVTX))
        return;
    if ((st.st_mode & 07777) != mode)
        ::chmod(path.constData(), mode);
}

// The database's folder, with every missing parent created owner-only, and the folder itself
// brought to owner-only: the database holds window titles, sessions and unsent backend writes.
bool ensurePrivateFolder(const QString &folder) {
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), kPrivateFolder) != 0 && errno != EEXIST)
            return false;
    }
    if (!QFileInfo(absolute).isDir())
        return false;
    makePrivate(QFile::encodeName(absolute), kPrivateFolder);
    return true;
}

// Creates the database file owner-only before SQLite would create it with the umask's mode,
// and brings an existing file and its companions to that mode. SQLite gives the -wal and -shm
// files it creates the database file's mode.
void ensurePrivateFiles(const QString &databasePath) {
    const QByteArray name = QFile::encodeName(databasePath);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, kPrivateFile);
    if (fd >= 0)
        ::close(fd);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        makePrivate(name + suffix, kPrivateFile);
}

constexpr const char *kCompanions[] = {"-wal", "-shm", "-journal"};

// What SQLite's quick check finds wrong with the open file; nothing when it finds nothing or
// cannot run for a reason that says nothing about the file (another process's lock).
std::optional<QString> damageOf(sqlite3 *db) {
    sqlite3_stmt *check = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    QStringList problems;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(check, 0));
            const QString line = QString::fromUtf8(text ? text : "");
            if (line != QLatin1String("ok") && problems.size() < 5)
                problems << line;
        }
    }
    const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(check);
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return reason;
    if (!problems.isEmpty())
        return problems.join(QStringLiteral("; "));
    return std::nullopt;
}

// A failure of the file or of what holds it (the disk, the folder, another process's lock), as
// opposed to a statement the database refuses: a kept write that meets one waits for the file.
bool isStorageFault(int code) {
    switch (code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PERM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOLFS:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

// The device and inode of the file at `path`: none when there is no file there.
std::optional<std::pair<dev_t, ino_t>> fileIdOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

bool mayWrite(const DatabaseRequest &request) {
    if (request.job || request.transaction || !request.keptTable.isEmpty() || request.retry)
        return true;
    for (const SqlStatement &statement : request.statements) {
        if (!statement.sql.startsWith(QLatin1String("SELECT ")))
            return true;
    }
    return false;
}

} // namespace

DatabaseWorker::DatabaseWorker(QString path, const Migration &migration, MovedAside movedAside,
                               StorageChanged storageChanged)
    : m_path(std::move(path))
    , m_migration(migration)
    , m_movedAside(std::move(movedAside))
    , m_storageChanged(std::move(storageChanged)) {}

DatabaseWorker::~DatabaseWorker() = default;

void DatabaseWorker::finish() {
    if (m_waiting.empty())
        return;
    if (ensureUsable(true))
        writeWaiting();
    if (!m_waiting.empty())
        qWarning().noquote() << "AppDatabase:" << m_waiting.size() << "writes could not be saved to"
                             << m_path << "(" + m_problem + ") and are lost";
}

bool DatabaseWorker::ensureOpen() {
    if (m_connection)
        return true;

    const auto fail = [this](const QString &message, const QString &reason) {
        m_failure = message;
        m_failureReason = reason;
        return false;
    };
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!ensurePrivateFolder(folder))
        return fail(QStringLiteral("cannot create the folder %1").arg(folder),
                    QStringLiteral("its folder cannot be made"));
    ensurePrivateFiles(m_path);
    QString error;
    std::unique_ptr<Connection> connection = Connection::open(m_path, &error);
    if (!connection)
        return fail(QStringLiteral("cannot open %1: %2").arg(m_path, error), error);
    // Damaged pages open fine and then fail every write, seen only in the log. The file is kept
    // for whoever wants to recover it, and a fresh one takes its place.
    if (const std::optional<QString> damage = damageOf(connection->handle())) {
        connection.reset();
        if (!moveAside(*damage))
            return false;
        ensurePrivateFiles(m_path);
        connection = Connection::open(m_path, &error);
        if (!connection)
            return fail(QStringLiteral("cannot open %1: %2").arg(m_path, error), error);
    }
    if (!m_migration.run(*connection, &error))
        return fail(QStringLiteral("cannot bring %1 to schema version %2: %3")
                        .arg(m_path)
                        .arg(m_migration.targetVersion())
                        .arg(error),
                    error);
    m_fileId = fileIdOf(m_path);
    m_connection = std::move(connection);
    m_failure.reset();
    return true;
}

void DatabaseWorker::noticeReplacedFile() {
    if (!m_connection)
        return;
    if (const auto now = fileIdOf(m_path); now && now == m_fileId)
        return;
    qWarning().noquote() << "AppDatabase:" << m_path
                         << "was deleted or replaced while open; going on in the file now there";
    // The first file given up still holds this run's rows until they are carried over.
    if (m_replaced)
        m_connection.reset();
    else
        m_replaced = std::move(m_connection);
}

bool DatabaseWorker::carryAddedRows() {
    QString error;
    std::vector<AddedRow> carried;
    int missing = 0;
    {
        Transaction tx(*m_connection, &error);
        bool written = tx.isOpen();
        for (std::size_t i = 0; written && i < m_addedRows.size(); ++i) {
            const AddedRow &row = m_addedRows[i];
            QString readError;
            const std::optional<StatementOutcome> found = m_replaced->run(
                SqlStatement{
                    QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoted(row.table)),
                    {row.rowId}},
                &readError);
            // Gone since (a backend write that was sent), or unreadable in the old file.
            if (!found || found->rows.empty()) {
                if (!found)
                    ++missing;
                continue;
            }
            QStringList names;
            QStringList marks;
            for (const QString &column : *found->columns) {
                names << quoted(column);
                marks << QStringLiteral("?");
            }
            const SqlStatement insert{QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                                          .arg(quoted(row.table), names.join(QStringLiteral(", ")),
                                               marks.join(QStringLiteral(", "))),
                                      found->rows.front()};
            const std::optional<StatementOutcome> outcome = m_connection->run(insert, &error);
            if (outcome)
                carried.push_back({row.table, outcome->lastInsertRowId});
            else
                written = false;
        }
        if (written && tx.commit(&error)) {
            qWarning().noquote() << "AppDatabase: carried" << carried.size()
                                 << "rows of this run into the new" << m_path;
            if (missing > 0)
                qWarning().noquote() << "AppDatabase:" << missing
                                     << "rows of this run could not be read back from the file "
                                        "that was deleted";
            m_addedRows = std::move(carried);
            m_replaced.reset();
            return true;
        }
    }
    // Tried again with the next request that may write.
    m_failure = QStringLiteral("cannot write %1: %2").arg(m_path, error);
    m_failureReason = error;
    m_connection.reset();
    return false;
}

bool DatabaseWorker::ensureUsable(bool mayWrite) {
    if (mayWrite)
        noticeReplacedFile();
    const bool wasOpen = m_connection != nullptr;
    if (!ensureOpen() || (m_replaced && !carryAddedRows())) {
        setProblem(m_failureReason);
        return false;
    }
    // What kept the file from opening is gone; waiting writes still say whether it takes them.
    if (!wasOpen && m_waiting.empty())
        setProblem({});
    return true;
}

bool DatabaseWorker::writeWaiting() {
    if (m_waiting.empty())
        return true;
    QString error;
    std::vector<AddedRow> added;
    QStringList written;
    bool stopped = false;
    {
        // One transaction, not one per write: a long wait can leave thousands.
        Transaction tx(*m_connection, &error);
        stopped = !tx.isOpen();
        for (const Waiting &next : m_waiting) {
            if (stopped)
                break;
            const std::optional<StatementOutcome> outcome =
                m_connection->run(next.statement, &error);
            if (outcome) {
                if (next.addsRow)
                    added.push_back({next.table, outcome->lastInsertRowId});
                if (!written.contains(next.table))
                    written << next.table;
            } else if (isStorageFault(m_connection->lastFailureCode())) {
                stopped = true;
            } else {
                // Refused now (its row is already there): nothing is gained by keeping it.
                qWarning().noquote()
                    << "AppDatabase: a waiting write was refused and is dropped:" << error;
            }
        }
        if (!stopped && !tx.commit(&error))
            stopped = true;
    }
    if (stopped) {
        setProblem(error);
        return false;
    }
    qWarning().noquote() << "AppDatabase: wrote the" << m_waiting.size() << "writes that waited for"
                         << m_path;
    m_waiting.clear();
    m_addedRows.insert(m_addedRows.end(), added.begin(), added.end());
    for (const QString &table : written) {
        if (!m_written.contains(table))
            m_written << table;
    }
    setProblem({});
    return true;
}

BatchOutcome DatabaseWorker::hold(const DatabaseRequest &request) {
    BatchOutcome result;
    if (m_waiting.size() >= kMaxWaitingWrites) {
        result.error = QStringLiteral("cannot write %1 (%2), and %3 writes already wait")
                           .arg(m_path, m_problem)
                           .arg(m_waiting.size());
        return result;
    }
    m_waiting.push_back({request.statements.front(), request.keptTable, request.addsRow});
    result.kept = true;
    return result;
}

BatchOutcome DatabaseWorker::runKept(const DatabaseRequest &request) {
    if (!ensureUsable(true) || !writeWaiting())
        return hold(request);
    BatchOutcome result;
    QString error;
    std::optional<StatementOutcome> outcome = m_connection->run(request.statements.front(), &error);
    if (!outcome) {
        if (isStorageFault(m_connection->lastFailureCode())) {
            setProblem(error);
            return hold(request);
        }
        result.error = error;
        return result;
    }
    if (request.addsRow)
        m_addedRows.push_back({request.keptTable, outcome->lastInsertRowId});
    result.changes = outcome->changes;
    // A row written proves the file takes writes again.
    if (outcome->changes > 0)
        setProblem({});
    result.outcomes.push_back(std::move(*outcome));
    return result;
}

void DatabaseWorker::probeWrite() {
    // Writes the header's version as the schema step leaves it: a real write of the file that
    // changes nothing in it.
    QString error;
    if (m_connection->exec(
            QStringLiteral("PRAGMA user_version = %1").arg(m_migration.targetVersion()), &error))
        setProblem({});
    else if (isStorageFault(m_connection->lastFailureCode()))
        setProblem(error);
}

void DatabaseWorker::setProblem(const QString &problem) {
    if (problem == m_problem)
        return;
    if (problem.isEmpty())
        qWarning().noquote() << "AppDatabase:" << m_path << "takes writes again";
    else if (m_problem.isEmpty())
        qWarning().noquote() << "AppDatabase: cannot write" << m_path << "(" + problem + ");"
                             << "sessions and backend writes wait in memory until it can";
    m_problem = problem;
}

void DatabaseWorker::report() {
    StorageState state;
    state.problem = m_problem;
    for (const Waiting &waiting : m_waiting) {
        if (!state.waitingTables.contains(waiting.table))
            state.waitingTables << waiting.table;
    }
    state.writtenTables = std::exchange(m_written, {});
    if (state.writtenTables.isEmpty() && state.problem == m_reported.problem &&
        state.waitingTables == m_reported.waitingTables)
        return;
    m_reported = state;
    if (m_storageChanged)
        m_storageChanged(state);
}

bool DatabaseWorker::moveAside(const QString &reason) {
    const QString aside =
        m_path + QStringLiteral(".corrupt-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    if (!QFile::rename(m_path, aside)) {
        const QString failure =
            QStringLiteral("%1 is damaged (%2) and cannot be moved aside").arg(m_path, reason);
        // Tried again at every request until it can be moved; said once.
        if (m_failure != failure)
            qWarning().noquote() << "AppDatabase:" << failure;
        m_failure = failure;
        m_failureReason = QStringLiteral("it is damaged and cannot be moved aside");
        return false;
    }
    // The log and journal belong to the damaged file; beside a fresh one SQLite would try to
    // replay them into it.
    for (const char *suffix : kCompanions) {
        const QString from = m_path + QLatin1String(suffix);
        if (QFile::exists(from) && !QFile::rename(from, aside + QLatin1String(suffix)))
            QFile::remove(from);
    }
    qWarning().noquote() << "AppDatabase: Database" << m_path
                         << "is damaged (" + reason + ") — moved it to" << aside
                         << "and starting a fresh one";
    if (m_movedAside)
        m_movedAside(aside, reason);
    return true;
}

BatchOutcome DatabaseWorker::run(const DatabaseRequest &request) {
    BatchOutcome outcome;
    if (request.retry) {
        if (ensureUsable(true) && writeWaiting() && !m_problem.isEmpty())
            probeWrite();
    } else if (!request.keptTable.isEmpty() && request.statements.size() == 1) {
        outcome = runKept(request);
    } else if (request.job) {
        outcome = request.job(*this);
    } else {
        outcome = runStatements(request.statements, request.transaction, mayWrite(request));
    }
    report();
    return outcome;
}

BatchOutcome DatabaseWorker::run(const std::vector<SqlStatement> &statements, bool transaction) {
    return runStatements(statements, transaction, true);
}

BatchOutcome DatabaseWorker::runStatements(const std::vector<SqlStatement> &statements,
                                           bool transaction, bool mayWrite) {
    BatchOutcome result;
    if (!ensureUsable(mayWrite)) {
        result.error = m_failure;
        return result;
    }
    QString error;
    // A write that fails for want of the file is told, whether or not it is kept.
    const auto failed = [this, &error, &result, mayWrite] {
        if (mayWrite && isStorageFault(m_connection->lastFailureCode()))
            setProblem(error);
        result.error = error;
        result.outcomes.clear();
        return result;
    };
    std::optional<Transaction> tx;
    if (transaction) {
        tx.emplace(*m_connection, &error);
        if (!tx->isOpen())
            return failed();
    }
    for (const SqlStatement &statement : statements) {
        std::optional<StatementOutcome> outcome = m_connection->run(statement, &error);
        if (!outcome) {
            // The transaction, if any, rolls back as it goes out of scope.
            return failed();
        }
        result.changes += outcome->changes;
        // A batch's callers want its total only; thousands of outcomes would just be carried
        // to the UI thread and freed there.
        if (statements.size() == 1)
            result.outcomes.push_back(std::move(*outcome));
    }
    if (tx && !tx->commit(&error))
        return failed();
    if (result.changes > 0 && m_waiting.empty())
        setProblem({});
    return result;
}

} // namespace pelto::db
