#pragma once

#include "core/database/ResultRow.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::db {

// One deep-work session run on this machine, as stored in deep_session_records.
// Immutable once read; equal when every field is equal (date-times as instants).
struct DeepSessionRecord {
    QString id;
    QDateTime startedAt;
    qint64 durationSeconds;
    qint64 elapsedSeconds;
    QString status;
    qint64 switchCount;
    qint64 phoneUnlocks;
    std::optional<QString> intention;
    QString focusApps;
    qint64 urgesTotal;
    qint64 urgesResisted;
    bool synced;
    std::optional<QString> cloudId;

    // Reads the row's columns by name, or by "prefix.name" when the select named a prefix.
    static DeepSessionRecord fromRow(const ResultRow &row, const QString &prefix = {});

    bool operator==(const DeepSessionRecord &other) const = default;
    QString toString() const;
};

size_t qHash(const DeepSessionRecord &r, size_t seed = 0);

} // namespace pelto::db
