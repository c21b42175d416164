#pragma once

#include "core/database/ResultRow.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::db {

// One computed focus score, as stored in focus_scores (keyed by its second).
// Immutable once read; equal when every field is equal (date-times as instants).
struct FocusScoreRow {
    QDateTime timestamp;
    qint64 score;
    QString state;
    qint64 switchCount;
    qint64 socialSeconds;
    qint64 microSessionCount;

    // Reads the row's columns by name, or by "prefix.name" when the select named a prefix.
    static FocusScoreRow fromRow(const ResultRow &row, const QString &prefix = {});

    bool operator==(const FocusScoreRow &other) const = default;
    QString toString() const;
};

size_t qHash(const FocusScoreRow &r, size_t seed = 0);

} // namespace pelto::db
