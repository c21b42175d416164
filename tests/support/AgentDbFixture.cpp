#include "AgentDbFixture.h"

#include "paths/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace pelto::testing {

const char *const AgentDbFixture::kCreateTableSql = "CREATE TABLE IF NOT EXISTS events (\n"
                                                    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                                                    "    timestamp TEXT NOT NULL,\n"
                                                    "    type TEXT NOT NULL,\n"
                                                    "    bundle_id TEXT,\n"
                                                    "    window_title TEXT,\n"
                                                    "    synced INTEGER DEFAULT 0\n"
                                                    ");";

namespace {

[[noreturn]] void fail(sqlite3 *db, const QString &what) {
    throw std::runtime_error(what.toStdString() + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

void bindOptional(sqlite3 *db, sqlite3_stmt *statement, int index,
                  const std::optional<QString> &value) {
    int rc = SQLITE_OK;
    if (value) {
        const QByteArray text = value->toUtf8();
        rc = sqlite3_bind_text(statement, index, text.constData(), int(text.size()),
                               SQLITE_TRANSIENT);
    } else {
        rc = sqlite3_bind_null(statement, index);
    }
    if (rc != SQLITE_OK) {
        fail(db, QStringLiteral("bind"));
    }
}

} // namespace

AgentDbFixture::AgentDbFixture()
    : AgentDbFixture(QString::fromStdString(paths::agentDbPath())) {}

AgentDbFixture::AgentDbFixture(const QString &path)
    : m_path(path) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        throw std::runtime_error("cannot create the folder of " + path.toStdString());
    }
    // As the agent does: the file is created owner-only before SQLite opens it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw std::runtime_error("cannot open " + path.toStdString() + ": " + message);
    }
    sqlite3_busy_timeout(m_db, 250);
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(QString::fromLatin1(kCreateTableSql));
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_events_synced ON events(synced)"));
    exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_events_timestamp ON events(timestamp)"));
}

AgentDbFixture::~AgentDbFixture() {
    sqlite3_close_v2(m_db);
}

QString AgentDbFixture::stamp(const QDateTime &moment) {
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

qint64 AgentDbFixture::insert(const QDateTime &moment, const QString &type,
                              const std::optional<QString> &bundleId,
                              const std::optional<QString> &title) {
    return insertStamp(stamp(moment), type, bundleId, title);
}

qint64 AgentDbFixture::insertStamp(const QString &timestamp, const QString &type,
                                   const std::optional<QString> &bundleId,
                                   const std::optional<QString> &title) {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "INSERT INTO events (timestamp, type, bundle_id, window_title, synced) "
                           "VALUES (?, ?, ?, ?, 0)",
                           -1, &statement, nullptr) != SQLITE_OK) {
        fail(m_db, QStringLiteral("prepare insert"));
    }
    bindOptional(m_db, statement, 1, timestamp);
    bindOptional(m_db, statement, 2, type);
    bindOptional(m_db, statement, 3, bundleId);
    bindOptional(m_db, statement, 4, title);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        fail(m_db, QStringLiteral("insert"));
    }
    return sqlite3_last_insert_rowid(m_db);
}

void AgentDbFixture::exec(const QString &sql) {
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error(sql.toStdString() + ": " + message);
    }
}

int AgentDbFixture::count(const QString &where) const {
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM events") +
                        (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        fail(m_db, sql);
    }
    const int rc = sqlite3_step(statement);
    const int result = rc == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW) {
        fail(m_db, sql);
    }
    return result;
}

QList<qint64> AgentDbFixture::ids(const QString &where) const {
    const QString sql =
        QStringLiteral("SELECT id FROM events WHERE ") + where + QStringLiteral(" ORDER BY id");
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        fail(m_db, sql);
    }
    QList<qint64> result;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        result.append(sqlite3_column_int64(statement, 0));
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        fail(m_db, sql);
    }
    return result;
}

QList<qint64> AgentDbFixture::untakenIds() const {
    return ids(QStringLiteral("synced = 0"));
}

QList<qint64> AgentDbFixture::takenIds() const {
    return ids(QStringLiteral("synced = 1"));
}

std::optional<QString> AgentDbFixture::title(qint64 id) const {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT window_title FROM events WHERE id = ?", -1, &statement,
                           nullptr) != SQLITE_OK) {
        fail(m_db, QStringLiteral("prepare title"));
    }
    sqlite3_bind_int64(statement, 1, id);
    std::optional<QString> result;
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
        result =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                              sqlite3_column_bytes(statement, 0));
    }
    sqlite3_finalize(statement);
    return result;
}

void AgentDbFixture::failMarkingRow(qint64 id, const QString &message) {
    QString quoted = message;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    exec(QStringLiteral("CREATE TRIGGER fail_marking_%1 BEFORE UPDATE OF synced ON events "
                        "WHEN NEW.id = %1 AND NEW.synced = 1 BEGIN SELECT RAISE(ABORT, '%2'); END")
             .arg(id)
             .arg(quoted));
}

} // namespace pelto::testing
