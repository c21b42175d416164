#include "core/database/daos/AppCategoryDao.h"

#include "core/database/AppCategoryCacheData.h"
#include "core/database/AppDatabase.h"

namespace pelto::db {

AppCategoryDao::AppCategoryDao(AppDatabase *database)
    : m_db(database) {}

QCoro::Task<void>
AppCategoryDao::upsertCategories(std::vector<AppCategoryCacheCompanion> categories) {
    std::vector<AppDatabase::Write> writes;
    writes.reserve(categories.size());
    for (const AppCategoryCacheCompanion &c : categories)
        writes.push_back({c.toColumns(), AppDatabase::InsertMode::OrUpdateOnKeyConflict});
    co_await m_db->insertAll(&AppDatabase::appCategoryCache(), std::move(writes));
}

QCoro::Task<QHash<QString, domain::AppCategoryInfo>> AppCategoryDao::getAllCategoryInfo() {
    const std::vector<ResultRow> rows =
        co_await m_db->select(&AppDatabase::appCategoryCache(), Filter{}, {}, std::nullopt);
    QHash<QString, domain::AppCategoryInfo> out;
    for (const ResultRow &row : rows) {
        const AppCategoryCacheData data = AppCategoryCacheData::fromRow(row);
        out.insert(data.bundleId,
                   domain::AppCategoryInfo{data.category, data.subcategory, data.distractionScore});
    }
    co_return out;
}

} // namespace pelto::db
