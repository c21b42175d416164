#include "Statement.h"

#include <sqlite3.h>

namespace pelto::agent {

Statement::Statement(sqlite3 *db, std::string_view sql) {
    if (db == nullptr || sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt,
                                            nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

void Statement::bindText(int index, std::string_view text) {
    sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bindNull(int index) {
    sqlite3_bind_null(m_stmt, index);
}

void Statement::bind(int index, const std::optional<std::string> &text) {
    if (text) {
        bindText(index, *text);
    } else {
        bindNull(index);
    }
}

int Statement::step() {
    return sqlite3_step(m_stmt);
}

} // namespace pelto::agent
