#include "core/database/PendingSyncOperationsCompanion.h"

namespace pelto::db {

PendingSyncOperationsCompanion PendingSyncOperationsCompanion::insert(QString targetTable,
                                                                      QString operation,
                                                                      QString data,
                                                                      QDateTime createdAt) {
    PendingSyncOperationsCompanion c;
    c.targetTable = std::move(targetTable);
    c.operation = std::move(operation);
    c.data = std::move(data);
    c.createdAt = std::move(createdAt);
    return c;
}

ColumnValues PendingSyncOperationsCompanion::toColumns() const {
    ColumnValues out;
    if (id.present())
        out.push_back({QStringLiteral("id"), toSql(id.value())});
    if (targetTable.present())
        out.push_back({QStringLiteral("target_table"), toSql(targetTable.value())});
    if (operation.present())
        out.push_back({QStringLiteral("operation"), toSql(operation.value())});
    if (data.present())
        out.push_back({QStringLiteral("data"), toSql(data.value())});
    if (createdAt.present())
        out.push_back({QStringLiteral("created_at"), toSql(createdAt.value())});
    return out;
}

QString PendingSyncOperationsCompanion::toString() const {
    return recordString(QStringLiteral("PendingSyncOperationsCompanion"),
                        {QStringLiteral("id: ") + id.toString(),
                         QStringLiteral("targetTable: ") + targetTable.toString(),
                         QStringLiteral("operation: ") + operation.toString(),
                         QStringLiteral("data: ") + data.toString(),
                         QStringLiteral("createdAt: ") + createdAt.toString()});
}

} // namespace pelto::db
