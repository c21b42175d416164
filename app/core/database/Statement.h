#pragma once

#include "core/database/SqlValue.h"

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace pelto::db {

// One prepared statement, finalized on destruction. Database thread only.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql, QString *error);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    sqlite3_stmt *handle() const { return m_stmt; }

    // Binds the values in order after clearing what the last run left.
    bool bind(const std::vector<SqlValue> &values, QString *error);
    // Makes the statement ready for its next run.
    void reset();

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace pelto::db
