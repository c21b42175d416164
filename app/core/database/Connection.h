#pragma once

#include "core/database/SqlStatement.h"

#include <QHashFunctions>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace pelto::db {

class Statement;

// The rows, changes and row id of one statement run to its end.
struct StatementOutcome {
    std::shared_ptr<const std::vector<QString>> columns;
    std::vector<std::vector<SqlValue>> rows;
    qint64 changes = 0;
    qint64 lastInsertRowId = 0;
};

// One open SQLite connection. Lives on, and is used only by, the database thread. Keeps the
// prepared form of every statement text it ran, since the App sends the same few texts again
// and again.
class Connection {
public:
    // How long a statement waits for another connection's lock before it fails.
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens (creating when missing) the file; on failure returns nothing and fills `error`.
    static std::unique_ptr<Connection> open(const QString &path, QString *error);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs one statement with its bound values; on failure returns nothing and fills `error`
    // with SQLite's message (and the system's, for a failed read or write of the file).
    std::optional<StatementOutcome> run(const SqlStatement &statement, QString *error);
    // Runs a statement text without values or result rows.
    bool exec(const QString &sql, QString *error);

    sqlite3 *handle() const { return m_db; }
    QString lastError() const;
    // SQLite's extended result code for the last failure of run() or exec().
    int lastFailureCode() const { return m_failureCode; }

    // The message for SQLite's failure `code` on `db`, with the system's reason where the file
    // itself failed: "disk I/O error: File too large".
    static QString failureText(sqlite3 *db, int code);

private:
    explicit Connection(sqlite3 *db);
    sqlite3 *m_db;
    int m_failureCode = 0;
    std::unordered_map<QString, std::unique_ptr<Statement>> m_cache;
};

// A transaction that rolls back unless committed. Writers take the lock up front (IMMEDIATE) so
// a statement never fails half way for want of it.
class Transaction {
public:
    Transaction(Connection &connection, QString *error);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isOpen() const { return m_open; }
    bool commit(QString *error);

private:
    Connection &m_connection;
    bool m_open = false;
};

} // namespace pelto::db
