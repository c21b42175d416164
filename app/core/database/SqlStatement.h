#pragma once

#include "core/database/SqlValue.h"

#include <QString>

namespace pelto::db {

// One statement text with the values bound to its parameters, in order. Built on the UI thread,
// run on the database thread.
struct SqlStatement {
    QString sql;
    std::vector<SqlValue> binds;
};

} // namespace pelto::db
