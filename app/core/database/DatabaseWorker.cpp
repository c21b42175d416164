#include "core/database/DatabaseWorker.h"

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

} // namespace

DatabaseWorker::DatabaseWorker(QString path, const Migration &migration, MovedAside movedAside)
    : m_path(std::move(path))
    , m_migration(migration)
    , m_movedAside(std::move(movedAside)) {}

DatabaseWorker::~DatabaseWorker() = default;

bool DatabaseWorker::ensureOpen() {
    if (m_connection)
        return true;
    if (m_failure)
        return false;

    const QString folder = QFileInfo(m_path).absolutePath();
    if (!ensurePrivateFolder(folder)) {
        m_failure = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    ensurePrivateFiles(m_path);
    QString error;
    std::unique_ptr<Connection> connection = Connection::open(m_path, &error);
    if (!connection) {
        m_failure = QStringLiteral("cannot open %1: %2").arg(m_path, error);
        return false;
    }
    // Damaged pages open fine and then fail every write, seen only in the log. The file is kept
    // for whoever wants to recover it, and a fresh one takes its place.
    if (const std::optional<QString> damage = damageOf(connection->handle())) {
        connection.reset();
        if (!moveAside(*damage))
            return false;
        ensurePrivateFiles(m_path);
        connection = Connection::open(m_path, &error);
        if (!connection) {
            m_failure = QStringLiteral("cannot open %1: %2").arg(m_path, error);
            return false;
        }
    }
    if (!m_migration.run(*connection, &error)) {
        m_failure = QStringLiteral("cannot bring %1 to schema version %2: %3")
                        .arg(m_path)
                        .arg(m_migration.targetVersion())
                        .arg(error);
        return false;
    }
    m_connection = std::move(connection);
    return true;
}

bool DatabaseWorker::moveAside(const QString &reason) {
    const QString aside =
        m_path + QStringLiteral(".corrupt-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    if (!QFile::rename(m_path, aside)) {
        m_failure =
            QStringLiteral("%1 is damaged (%2) and cannot be moved aside").arg(m_path, reason);
        qWarning().noquote() << "AppDatabase:" << *m_failure;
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
    return request.job ? request.job(*this) : run(request.statements, request.transaction);
}

BatchOutcome DatabaseWorker::run(const std::vector<SqlStatement> &statements, bool transaction) {
    BatchOutcome result;
    if (!ensureOpen()) {
        result.error = m_failure;
        return result;
    }
    QString error;
    std::optional<Transaction> tx;
    if (transaction) {
        tx.emplace(*m_connection, &error);
        if (!tx->isOpen()) {
            result.error = error;
            return result;
        }
    }
    for (const SqlStatement &statement : statements) {
        std::optional<StatementOutcome> outcome = m_connection->run(statement, &error);
        if (!outcome) {
            // The transaction, if any, rolls back as it goes out of scope.
            result.error = error;
            result.outcomes.clear();
            return result;
        }
        result.changes += outcome->changes;
        // A batch's callers want its total only; thousands of outcomes would just be carried
        // to the UI thread and freed there.
        if (statements.size() == 1)
            result.outcomes.push_back(std::move(*outcome));
    }
    if (tx && !tx->commit(&error)) {
        result.error = error;
        result.outcomes.clear();
    }
    return result;
}

} // namespace pelto::db
