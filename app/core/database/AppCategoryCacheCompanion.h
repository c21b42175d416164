#pragma once

#include "core/database/SqlValue.h"
#include "core/database/Value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::db {

// What an insert into or an update of app_category_cache writes: each member absent (not written)
// or present. Build it with designated initialisers, or with insert() where a table has one.
struct AppCategoryCacheCompanion {
    Value<QString> bundleId;
    Value<QString> name;
    Value<QString> category;
    Value<QString> subcategory;
    Value<qint64> distractionScore;
    Value<QDateTime> cachedAt;
    Value<qint64> rowid;

    // The present members as column values, in column order.
    ColumnValues toColumns() const;
    QString toString() const;
    bool operator==(const AppCategoryCacheCompanion &other) const = default;
};

} // namespace pelto::db
