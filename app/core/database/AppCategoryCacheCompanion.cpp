#include "core/database/AppCategoryCacheCompanion.h"

namespace pelto::db {

ColumnValues AppCategoryCacheCompanion::toColumns() const {
    ColumnValues out;
    if (bundleId.present())
        out.push_back({QStringLiteral("bundle_id"), toSql(bundleId.value())});
    if (name.present())
        out.push_back({QStringLiteral("name"), toSql(name.value())});
    if (category.present())
        out.push_back({QStringLiteral("category"), toSql(category.value())});
    if (subcategory.present())
        out.push_back({QStringLiteral("subcategory"), toSql(subcategory.value())});
    if (distractionScore.present())
        out.push_back({QStringLiteral("distraction_score"), toSql(distractionScore.value())});
    if (cachedAt.present())
        out.push_back({QStringLiteral("cached_at"), toSql(cachedAt.value())});
    if (rowid.present())
        out.push_back({QStringLiteral("rowid"), toSql(rowid.value())});
    return out;
}

QString AppCategoryCacheCompanion::toString() const {
    return recordString(QStringLiteral("AppCategoryCacheCompanion"),
                        {QStringLiteral("bundleId: ") + bundleId.toString(),
                         QStringLiteral("name: ") + name.toString(),
                         QStringLiteral("category: ") + category.toString(),
                         QStringLiteral("subcategory: ") + subcategory.toString(),
                         QStringLiteral("distractionScore: ") + distractionScore.toString(),
                         QStringLiteral("cachedAt: ") + cachedAt.toString(),
                         QStringLiteral("rowid: ") + rowid.toString()});
}

} // namespace pelto::db
