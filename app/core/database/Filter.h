#pragma once

#include "core/database/SqlValue.h"

#include <QString>

namespace pelto::db {

// A WHERE clause built from quoted column names and bound values; never holds a value as text.
class Filter {
public:
    Filter() = default;

    static Filter equals(const QString &column, SqlValue value);
    static Filter atLeast(const QString &column, SqlValue value);
    // Both bounds included.
    static Filter between(const QString &column, SqlValue low, SqlValue high);
    static Filter isIn(const QString &column, std::vector<SqlValue> values);

    Filter operator&&(const Filter &other) const;

    bool isEmpty() const { return m_sql.isEmpty(); }
    const QString &sql() const { return m_sql; }
    const std::vector<SqlValue> &binds() const { return m_binds; }

private:
    QString m_sql;
    std::vector<SqlValue> m_binds;
};

// Quotes an identifier for a statement text.
QString quoted(const QString &identifier);

} // namespace pelto::db
