#pragma once

#include "core/database/SqlValue.h"
#include "core/database/Value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::db {

// What an insert into or an update of deep_session_records writes: each member absent (not written)
// or present. Build it with designated initialisers, or with insert() where a table has one.
struct DeepSessionRecordsCompanion {
    Value<QString> id;
    Value<QDateTime> startedAt;
    Value<qint64> durationSeconds;
    Value<qint64> elapsedSeconds;
    Value<QString> status;
    Value<qint64> switchCount;
    Value<qint64> phoneUnlocks;
    Value<std::optional<QString>> intention;
    Value<QString> focusApps;
    Value<qint64> urgesTotal;
    Value<qint64> urgesResisted;
    Value<bool> synced;
    Value<std::optional<QString>> cloudId;
    Value<qint64> rowid;

    // The insert form: id, start and planned length given; status "active"; the rest absent
    // unless given, so they take their defaults.
    static DeepSessionRecordsCompanion insert(QString id, QDateTime startedAt,
                                              qint64 durationSeconds,
                                              Value<std::optional<QString>> intention = {},
                                              Value<QString> focusApps = {});

    // The present members as column values, in column order.
    ColumnValues toColumns() const;
    QString toString() const;
    bool operator==(const DeepSessionRecordsCompanion &other) const = default;
};

} // namespace pelto::db
