#pragma once

#include "core/database/ResultRow.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::db {

// An activity event taken over from the agent, as stored in activity_events.
// Immutable once read; equal when every field is equal (date-times as instants).
struct ActivityEventRow {
    QString id;
    QDateTime timestamp;
    QString type;
    QString appBundleId;
    std::optional<QString> windowTitle;
    std::optional<QString> url;
    std::optional<QString> domain;
    bool isPrivate;
    QString category;
    std::optional<qint64> durationSeconds;

    // Reads the row's columns by name, or by "prefix.name" when the select named a prefix.
    static ActivityEventRow fromRow(const ResultRow &row, const QString &prefix = {});

    bool operator==(const ActivityEventRow &other) const = default;
    QString toString() const;
};

size_t qHash(const ActivityEventRow &r, size_t seed = 0);

} // namespace pelto::db
