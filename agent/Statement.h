#pragma once

#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace pelto::agent {

// One prepared statement, finalized when it goes out of scope. Text is bound as UTF-8 and
// copied by SQLite, so the caller's strings need not outlive the statement.
class Statement {
public:
    Statement(sqlite3 *db, std::string_view sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isPrepared() const { return m_stmt != nullptr; }

    void bindText(int index, std::string_view text);
    void bindNull(int index);
    // Text when present, NULL otherwise.
    void bind(int index, const std::optional<std::string> &text);

    // One step; the SQLite result code (SQLITE_DONE = 101 when the statement completed).
    int step();

private:
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace pelto::agent
