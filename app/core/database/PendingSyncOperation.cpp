#include "core/database/PendingSyncOperation.h"

#include "core/database/RecordText.h"
#include "core/database/RowReader.h"

#include <QHashFunctions>

namespace pelto::db {

PendingSyncOperation PendingSyncOperation::fromRow(const ResultRow &row, const QString &prefix) {
    const RowReader r(row, prefix);
    return PendingSyncOperation{r.integer(QStringLiteral("id")),
                                r.text(QStringLiteral("target_table")),
                                r.text(QStringLiteral("operation")), r.text(QStringLiteral("data")),
                                r.dateTime(QStringLiteral("created_at"))};
}

QString PendingSyncOperation::toString() const {
    return recordString(QStringLiteral("PendingSyncOperation"),
                        {QStringLiteral("id: ") + recordText(id),
                         QStringLiteral("targetTable: ") + recordText(targetTable),
                         QStringLiteral("operation: ") + recordText(operation),
                         QStringLiteral("data: ") + recordText(data),
                         QStringLiteral("createdAt: ") + recordText(createdAt)});
}

size_t qHash(const PendingSyncOperation &r, size_t seed) {
    return qHashMulti(seed, r.id, r.targetTable, r.operation, r.data, r.createdAt);
}

} // namespace pelto::db
