#pragma once

#include "core/database/AppCategoryCacheCompanion.h"
#include "domain/entities/AppCategoryInfo.h"

#include <QCoro/QCoroTask>
#include <QHash>

#include <vector>

namespace pelto::db {

class AppDatabase;

// Reads and writes app_category_cache. Keeps no state; UI thread.
class AppCategoryDao {
public:
    explicit AppCategoryDao(AppDatabase *database);

    // In one transaction, in list order: insert each, or on a known bundle id overwrite the
    // present columns of the stored row. Every value set is checked before any row is written;
    // a failure writes none of them.
    QCoro::Task<void> upsertCategories(std::vector<AppCategoryCacheCompanion> categories);
    // Every cached classification by bundle id.
    QCoro::Task<QHash<QString, domain::AppCategoryInfo>> getAllCategoryInfo();

private:
    AppDatabase *m_db;
};

} // namespace pelto::db
