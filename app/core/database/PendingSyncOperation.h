#pragma once

#include "core/database/ResultRow.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::db {

// One backend write waiting in the offline queue, as stored in pending_sync_operations.
// Immutable once read; equal when every field is equal (date-times as instants).
struct PendingSyncOperation {
    qint64 id;
    QString targetTable;
    QString operation;
    QString data;
    QDateTime createdAt;

    // Reads the row's columns by name, or by "prefix.name" when the select named a prefix.
    static PendingSyncOperation fromRow(const ResultRow &row, const QString &prefix = {});

    bool operator==(const PendingSyncOperation &other) const = default;
    QString toString() const;
};

size_t qHash(const PendingSyncOperation &r, size_t seed = 0);

} // namespace pelto::db
