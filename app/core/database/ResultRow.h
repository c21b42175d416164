#pragma once

#include "core/database/SqlValue.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pelto::db {

// One row of a select: the values with the result's column names, shared by every row of the
// result. Read on the UI thread by the table definitions that turn rows into records.
class ResultRow {
public:
    ResultRow(std::shared_ptr<const std::vector<QString>> columns, std::vector<SqlValue> values)
        : m_columns(std::move(columns))
        , m_values(std::move(values)) {}

    // The value of the named column, or nothing when the result has no such column.
    const SqlValue *find(const QString &column) const {
        for (std::size_t i = 0; i < m_columns->size() && i < m_values.size(); ++i) {
            if ((*m_columns)[i] == column)
                return &m_values[i];
        }
        return nullptr;
    }
    const std::vector<QString> &columns() const { return *m_columns; }
    const std::vector<SqlValue> &values() const { return m_values; }

private:
    std::shared_ptr<const std::vector<QString>> m_columns;
    std::vector<SqlValue> m_values;
};

} // namespace pelto::db
