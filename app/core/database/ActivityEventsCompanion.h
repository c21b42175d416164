#pragma once

#include "core/database/SqlValue.h"
#include "core/database/Value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::db {

// What an insert into or an update of activity_events writes: each member absent (not written) or
// present. Build it with designated initialisers, or with insert() where a table has one.
struct ActivityEventsCompanion {
    Value<QString> id;
    Value<QDateTime> timestamp;
    Value<QString> type;
    Value<QString> appBundleId;
    Value<std::optional<QString>> windowTitle;
    Value<std::optional<QString>> url;
    Value<std::optional<QString>> domain;
    Value<bool> isPrivate;
    Value<QString> category;
    Value<std::optional<qint64>> durationSeconds;
    Value<qint64> rowid;

    // The present members as column values, in column order.
    ColumnValues toColumns() const;
    QString toString() const;
    bool operator==(const ActivityEventsCompanion &other) const = default;
};

} // namespace pelto::db
