#include "core/database/ActivityEventsCompanion.h"

namespace pelto::db {

ColumnValues ActivityEventsCompanion::toColumns() const {
    ColumnValues out;
    if (id.present())
        out.push_back({QStringLiteral("id"), toSql(id.value())});
    if (timestamp.present())
        out.push_back({QStringLiteral("timestamp"), toSql(timestamp.value())});
    if (type.present())
        out.push_back({QStringLiteral("type"), toSql(type.value())});
    if (appBundleId.present())
        out.push_back({QStringLiteral("app_bundle_id"), toSql(appBundleId.value())});
    if (windowTitle.present())
        out.push_back({QStringLiteral("window_title"), toSql(windowTitle.value())});
    if (url.present())
        out.push_back({QStringLiteral("url"), toSql(url.value())});
    if (domain.present())
        out.push_back({QStringLiteral("domain"), toSql(domain.value())});
    if (isPrivate.present())
        out.push_back({QStringLiteral("is_private"), toSql(isPrivate.value())});
    if (category.present())
        out.push_back({QStringLiteral("category"), toSql(category.value())});
    if (durationSeconds.present())
        out.push_back({QStringLiteral("duration_seconds"), toSql(durationSeconds.value())});
    if (rowid.present())
        out.push_back({QStringLiteral("rowid"), toSql(rowid.value())});
    return out;
}

QString ActivityEventsCompanion::toString() const {
    return recordString(QStringLiteral("ActivityEventsCompanion"),
                        {QStringLiteral("id: ") + id.toString(),
                         QStringLiteral("timestamp: ") + timestamp.toString(),
                         QStringLiteral("type: ") + type.toString(),
                         QStringLiteral("appBundleId: ") + appBundleId.toString(),
                         QStringLiteral("windowTitle: ") + windowTitle.toString(),
                         QStringLiteral("url: ") + url.toString(),
                         QStringLiteral("domain: ") + domain.toString(),
                         QStringLiteral("isPrivate: ") + isPrivate.toString(),
                         QStringLiteral("category: ") + category.toString(),
                         QStringLiteral("durationSeconds: ") + durationSeconds.toString(),
                         QStringLiteral("rowid: ") + rowid.toString()});
}

} // namespace pelto::db
