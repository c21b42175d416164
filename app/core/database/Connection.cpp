#include "core/database/Connection.h"

#include "core/database/Statement.h"

#include <sqlite3.h>

#include <cstring>

namespace pelto::db {

QString Connection::failureText(sqlite3 *db, int code) {
    QString text = QString::fromUtf8(sqlite3_errmsg(db));
    const int primary = code & 0xff;
    const int systemError = sqlite3_system_errno(db);
    if ((primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN) &&
        systemError != 0)
        text += QStringLiteral(": %1").arg(QString::fromLocal8Bit(std::strerror(systemError)));
    return text;
}

std::unique_ptr<Connection> Connection::open(const QString &path, QString *error) {
    sqlite3 *db = nullptr;
    const QByteArray name = path.toUtf8();
    const int rc =
        sqlite3_open_v2(name.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *error = db ? failureText(db, rc) : QString::fromUtf8(sqlite3_errstr(rc));
        // A failed open still hands out a handle that must be closed.
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // Another process may hold the file for a moment (a backup, a shell); the worker waits for
    // it rather than failing a write that nothing retries.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return std::unique_ptr<Connection>(new Connection(db));
}

Connection::Connection(sqlite3 *db)
    : m_db(db) {}

Connection::~Connection() {
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

QString Connection::lastError() const {
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

std::optional<StatementOutcome> Connection::run(const SqlStatement &statement, QString *error) {
    auto it = m_cache.find(statement.sql);
    if (it == m_cache.end()) {
        auto prepared = std::make_unique<Statement>(m_db, statement.sql, error);
        if (!prepared->isValid()) {
            m_failureCode = sqlite3_extended_errcode(m_db);
            *error = failureText(m_db, m_failureCode);
            return std::nullopt;
        }
        it = m_cache.emplace(statement.sql, std::move(prepared)).first;
    }
    Statement &st = *it->second;
    if (!st.bind(statement.binds, error)) {
        m_failureCode = SQLITE_MISUSE;
        st.reset();
        return std::nullopt;
    }

    StatementOutcome outcome;
    sqlite3_stmt *h = st.handle();
    const int columnCount = sqlite3_column_count(h);
    if (columnCount > 0) {
        auto names = std::make_shared<std::vector<QString>>();
        for (int i = 0; i < columnCount; ++i)
            names->push_back(QString::fromUtf8(sqlite3_column_name(h, i)));
        outcome.columns = std::move(names);
    }
    int rc;
    while ((rc = sqlite3_step(h)) == SQLITE_ROW) {
        std::vector<SqlValue> row;
        row.reserve(static_cast<std::size_t>(columnCount));
        for (int i = 0; i < columnCount; ++i) {
            switch (sqlite3_column_type(h, i)) {
            case SQLITE_INTEGER:
                row.emplace_back(static_cast<qint64>(sqlite3_column_int64(h, i)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(h, i));
                break;
            case SQLITE_NULL:
                row.emplace_back(nullptr);
                break;
            default: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(h, i));
                row.emplace_back(QString::fromUtf8(text, sqlite3_column_bytes(h, i)));
                break;
            }
            }
        }
        outcome.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        m_failureCode = sqlite3_extended_errcode(m_db);
        *error = failureText(m_db, m_failureCode);
        st.reset();
        return std::nullopt;
    }
    outcome.changes = sqlite3_changes64(m_db);
    outcome.lastInsertRowId = sqlite3_last_insert_rowid(m_db);
    st.reset();
    return outcome;
}

bool Connection::exec(const QString &sql, QString *error) {
    char *message = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        m_failureCode = sqlite3_extended_errcode(m_db);
        *error = failureText(m_db, m_failureCode);
        sqlite3_free(message);
        return false;
    }
    return true;
}

Transaction::Transaction(Connection &connection, QString *error)
    : m_connection(connection) {
    m_open = m_connection.exec(QStringLiteral("BEGIN IMMEDIATE;"), error);
}

Transaction::~Transaction() {
    if (m_open) {
        QString ignored;
        m_connection.exec(QStringLiteral("ROLLBACK;"), &ignored);
    }
}

bool Transaction::commit(QString *error) {
    if (!m_open)
        return false;
    if (!m_connection.exec(QStringLiteral("COMMIT;"), error))
        return false;
    m_open = false;
    return true;
}

} // namespace pelto::db
