#pragma once

#include "core/database/ResultRow.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::db {

// The backend's classification of one application, as stored in app_category_cache.
// Immutable once read; equal when every field is equal (date-times as instants).
struct AppCategoryCacheData {
    QString bundleId;
    QString name;
    QString category;
    QString subcategory;
    qint64 distractionScore;
    QDateTime cachedAt;

    // Reads the row's columns by name, or by "prefix.name" when the select named a prefix.
    static AppCategoryCacheData fromRow(const ResultRow &row, const QString &prefix = {});

    bool operator==(const AppCategoryCacheData &other) const = default;
    QString toString() const;
};

size_t qHash(const AppCategoryCacheData &r, size_t seed = 0);

} // namespace pelto::db
