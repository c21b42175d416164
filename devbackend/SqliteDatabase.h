#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace pelto::devbackend {

// A SQLite failure; the text is SQLite's own message.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_code(code) {}
    int code() const { return m_code; }
    // The extended result code said a UNIQUE or PRIMARY KEY constraint refused the row.
    bool isUniqueViolation() const {
        return m_code == SQLITE_CONSTRAINT_UNIQUE || m_code == SQLITE_CONSTRAINT_PRIMARYKEY;
    }
    bool isNotNullViolation() const { return m_code == SQLITE_CONSTRAINT_NOTNULL; }

private:
    int m_code;
};

// The devbackend's one connection to its database file. Owns the sqlite3 handle; every statement
// binds its values. Lives on the server's (main) thread, the only thread that touches it.
class SqliteDatabase {
public:
    // One prepared statement; finalized when destroyed. Parameters are 1-based as in SQLite.
    class Statement {
    public:
        Statement(sqlite3 *db, const QString &sql);
        ~Statement();
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        void bindText(int index, const QString &value);
        void bindInt(int index, qint64 value);
        void bindDouble(int index, double value);
        void bindNull(int index);
        // Binds a QVariant by its type: null, bool/integers, double, otherwise text.
        void bind(int index, const QVariant &value);

        // Advances; true while a row is available.
        bool step();
        int columnCount() const;
        QString columnName(int column) const;
        int columnType(int column) const;
        bool isNull(int column) const;
        QString text(int column) const;
        qint64 integer(int column) const;
        double real(int column) const;

    private:
        sqlite3 *m_db;
        sqlite3_stmt *m_stmt = nullptr;
    };

    // BEGIN IMMEDIATE on construction; rolls back unless commit() ran.
    class Transaction {
    public:
        explicit Transaction(SqliteDatabase &db);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        SqliteDatabase &m_db;
        bool m_done = false;
    };

    // Opens (creating) the file and checks its pages; throws SqliteError, also for a damaged file.
    explicit SqliteDatabase(const QString &path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    void exec(const QString &sql);
    std::unique_ptr<Statement> prepare(const QString &sql);
    sqlite3 *handle() const { return m_db; }

private:
    void checkIntegrity(const QString &path);

    sqlite3 *m_db = nullptr;
};

} // namespace pelto::devbackend
