#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace pelto::devbackend {

// The seven tables the App reaches through the REST and realtime endpoints. Every identifier that
// ever reaches SQL text comes from here: request names are looked up, never pasted. Immutable
// after start-up; read on the server's thread.
class TableSchema {
public:
    enum class Type { Text, Integer, Real, Boolean, Json, Timestamp, Date };

    struct Column {
        QString name;
        Type type = Type::Text;
        bool notNull = false;
        // SQL default expression written by the server itself (never from a request).
        QString defaultSql;
    };

    struct Table {
        QString name;
        std::vector<Column> columns;
        // The column that must hold the caller's user id for a row to be theirs.
        QString ownerColumn;
        QStringList primaryKey;
        // Unique keys other than the primary key (each a list of columns).
        std::vector<QStringList> uniqueKeys;
        // Inserts are published on the realtime socket.
        bool realtime = false;

        const Column *column(const QString &name) const;
        QStringList columnNames() const;
        // True when `columns` (in any order) is the primary key or one of the unique keys.
        bool isConflictTarget(const QStringList &columns) const;
        QString createSql() const;
    };

    static const std::vector<Table> &tables();
    static const Table *find(const QString &name);
    // Quotes an identifier that has been checked against the schema.
    static QString quoted(const QString &identifier);
};

} // namespace pelto::devbackend
