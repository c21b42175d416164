#include "core/database/AppCategoryCacheData.h"

#include "core/database/RecordText.h"
#include "core/database/RowReader.h"

#include <QHashFunctions>

namespace pelto::db {

AppCategoryCacheData AppCategoryCacheData::fromRow(const ResultRow &row, const QString &prefix) {
    const RowReader r(row, prefix);
    return AppCategoryCacheData{r.text(QStringLiteral("bundle_id")),
                                r.text(QStringLiteral("name")),
                                r.text(QStringLiteral("category")),
                                r.text(QStringLiteral("subcategory")),
                                r.integer(QStringLiteral("distraction_score")),
                                r.dateTime(QStringLiteral("cached_at"))};
}

QString AppCategoryCacheData::toString() const {
    return recordString(QStringLiteral("AppCategoryCacheData"),
                        {QStringLiteral("bundleId: ") + recordText(bundleId),
                         QStringLiteral("name: ") + recordText(name),
                         QStringLiteral("category: ") + recordText(category),
                         QStringLiteral("subcategory: ") + recordText(subcategory),
                         QStringLiteral("distractionScore: ") + recordText(distractionScore),
                         QStringLiteral("cachedAt: ") + recordText(cachedAt)});
}

size_t qHash(const AppCategoryCacheData &r, size_t seed) {
    return qHashMulti(seed, r.bundleId, r.name, r.category, r.subcategory, r.distractionScore,
                      r.cachedAt);
}

} // namespace pelto::db
