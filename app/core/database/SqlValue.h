#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <variant>
#include <vector>

namespace pelto::db {

// One value bound to a statement or read from a result column: NULL, an integer, a real or text.
using SqlValue = std::variant<std::nullptr_t, qint64, double, QString>;

// A column name with the value written to it, in the order the statement names them.
struct ColumnValue {
    QString column;
    SqlValue value;
};
using ColumnValues = std::vector<ColumnValue>;

inline bool isNull(const SqlValue &value) {
    return std::holds_alternative<std::nullptr_t>(value);
}

} // namespace pelto::db
