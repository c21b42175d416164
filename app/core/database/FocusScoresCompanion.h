#pragma once

#include "core/database/SqlValue.h"
#include "core/database/Value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::db {

// What an insert into or an update of focus_scores writes: each member absent (not written) or
// present. Build it with designated initialisers, or with insert() where a table has one.
struct FocusScoresCompanion {
    Value<QDateTime> timestamp;
    Value<qint64> score;
    Value<QString> state;
    Value<qint64> switchCount;
    Value<qint64> socialSeconds;
    Value<qint64> microSessionCount;
    Value<qint64> rowid;

    // The insert form: every column given.
    static FocusScoresCompanion insert(QDateTime timestamp, qint64 score, QString state,
                                       qint64 switchCount, qint64 socialSeconds,
                                       qint64 microSessionCount);

    // The present members as column values, in column order.
    ColumnValues toColumns() const;
    QString toString() const;
    bool operator==(const FocusScoresCompanion &other) const = default;
};

} // namespace pelto::db
