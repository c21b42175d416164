#pragma once

#include "core/database/SqlValue.h"
#include "core/database/Value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::db {

// What an insert into or an update of pending_sync_operations writes: each member absent (not
// written) or present. Build it with designated initialisers, or with insert() where a table has
// one.
struct PendingSyncOperationsCompanion {
    Value<qint64> id;
    Value<QString> targetTable;
    Value<QString> operation;
    Value<QString> data;
    Value<QDateTime> createdAt;

    // The insert form: SQLite numbers the row.
    static PendingSyncOperationsCompanion insert(QString targetTable, QString operation,
                                                 QString data, QDateTime createdAt);

    // The present members as column values, in column order.
    ColumnValues toColumns() const;
    QString toString() const;
    bool operator==(const PendingSyncOperationsCompanion &other) const = default;
};

} // namespace pelto::db
