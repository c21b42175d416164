#pragma once

#include <QString>

#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace pelto::data {

// One prepared statement on an AgentDbConnection, finalized by the destructor. Parameters are
// numbered from 1 and columns from 0, as in SQLite. Errors throw AgentDbError.
class AgentDbStatement {
public:
    AgentDbStatement(AgentDbStatement &&other) noexcept;
    AgentDbStatement &operator=(AgentDbStatement &&other) noexcept;
    AgentDbStatement(const AgentDbStatement &) = delete;
    AgentDbStatement &operator=(const AgentDbStatement &) = delete;
    ~AgentDbStatement();

    void bindText(int index, const QString &value);
    void bindInt64(int index, qint64 value);

    // Advances to the next row: true when there is one, false when the statement is done.
    bool step();
    // Makes the statement ready to run again; bound values stay until rebound.
    void reset();

    qint64 columnInt64(int column) const;
    // None for NULL.
    std::optional<QString> columnText(int column) const;
    // The column's UTF-8 bytes without a conversion, valid until the next step, reset or
    // column call on this statement; none for NULL.
    std::optional<std::string_view> columnUtf8(int column) const;

private:
    friend class AgentDbConnection;
    AgentDbStatement(sqlite3 *db, sqlite3_stmt *statement)
        : m_db(db)
        , m_statement(statement) {}

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace pelto::data
