#pragma once

#include <QString>

#include <optional>

namespace pelto::db {

// The declaration of one table column, from which its DDL and its value checks are derived.
struct Column {
    enum class Type { Text, Integer };

    QString name;
    Type type = Type::Text;
    bool nullable = false;
    // An SQL literal, written as is after DEFAULT.
    std::optional<QString> defaultLiteral;
    // A column constraint written after the default (a boolean's CHECK, the queue's key).
    std::optional<QString> constraint;
    // Text length, in UTF-16 code units, checked before every write; not part of the SQL.
    std::optional<int> minLength;
    std::optional<int> maxLength;
    // SQLite numbers the row itself, so an insert need not give it.
    bool autoIncrement = false;

    bool requiredOnInsert() const { return !nullable && !defaultLiteral && !autoIncrement; }
};

} // namespace pelto::db
