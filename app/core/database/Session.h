#pragma once

#include "core/database/ResultRow.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::db {

// An application session, as stored in sessions; nothing in the App writes one.
// Immutable once read; equal when every field is equal (date-times as instants).
struct Session {
    QString id;
    QString appBundleId;
    QDateTime startTime;
    QDateTime endTime;
    qint64 durationSeconds;
    QString type;
    std::optional<QString> windowTitle;

    // Reads the row's columns by name, or by "prefix.name" when the select named a prefix.
    static Session fromRow(const ResultRow &row, const QString &prefix = {});

    bool operator==(const Session &other) const = default;
    QString toString() const;
};

size_t qHash(const Session &r, size_t seed = 0);

} // namespace pelto::db
