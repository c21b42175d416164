#pragma once

#include "core/database/Column.h"
#include "core/database/Filter.h"
#include "core/database/SqlStatement.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pelto::db {

struct OrderBy {
    QString column;
    bool descending = false;
};

// A table declared once: its SQL name, columns in order, primary key and value checks. Every
// statement against the table is produced from here. Immutable after construction, so the
// database thread reads the same definitions as the UI thread.
class TableDefinition {
public:
    enum class InsertMode { Plain, OrReplace, OrUpdateOnKeyConflict };

    TableDefinition(QString name, std::vector<Column> columns, std::optional<QString> primaryKey);

    const QString &name() const { return m_name; }
    const QString &alias() const { return m_alias; }
    const std::vector<Column> &columns() const { return m_columns; }
    const std::optional<QString> &primaryKey() const { return m_primaryKey; }
    const Column *column(const QString &name) const;

    // The same table under another name in a statement ("excluded" in an upsert).
    TableDefinition withAlias(const QString &alias) const;
    // Two definitions stand for the same table when name and alias agree.
    bool operator==(const TableDefinition &other) const {
        return m_name == other.m_name && m_alias == other.m_alias;
    }

    QString columnDefinition(const Column &column) const;
    QString createStatement() const;
    QString addColumnStatement(const QString &columnName) const;

    // The value checks made before a write. Each returns one line per failing column, empty
    // when the values pass; an upsert is checked as an insert.
    QStringList checkInsert(const ColumnValues &values) const;
    QStringList checkUpdate(const ColumnValues &values) const;

    SqlStatement insertStatement(const ColumnValues &values, InsertMode mode) const;
    SqlStatement updateStatement(const ColumnValues &values, const Filter &filter) const;
    SqlStatement deleteStatement(const Filter &filter) const;
    SqlStatement selectStatement(const Filter &filter, const std::vector<OrderBy> &order,
                                 std::optional<qint64> limit) const;

private:
    QStringList checkPresent(const ColumnValues &values) const;

    QString m_name;
    QString m_alias;
    std::vector<Column> m_columns;
    std::optional<QString> m_primaryKey;
};

} // namespace pelto::db
