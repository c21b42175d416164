#include "core/database/ActivityEventRow.h"

#include "core/database/RecordText.h"
#include "core/database/RowReader.h"

#include <QHashFunctions>

namespace pelto::db {

ActivityEventRow ActivityEventRow::fromRow(const ResultRow &row, const QString &prefix) {
    const RowReader r(row, prefix);
    return ActivityEventRow{r.text(QStringLiteral("id")),
                            r.dateTime(QStringLiteral("timestamp")),
                            r.text(QStringLiteral("type")),
                            r.text(QStringLiteral("app_bundle_id")),
                            r.optionalText(QStringLiteral("window_title")),
                            r.optionalText(QStringLiteral("url")),
                            r.optionalText(QStringLiteral("domain")),
                            r.boolean(QStringLiteral("is_private")),
                            r.text(QStringLiteral("category")),
                            r.optionalInteger(QStringLiteral("duration_seconds"))};
}

QString ActivityEventRow::toString() const {
    return recordString(QStringLiteral("ActivityEvent"),
                        {QStringLiteral("id: ") + recordText(id),
                         QStringLiteral("timestamp: ") + recordText(timestamp),
                         QStringLiteral("type: ") + recordText(type),
                         QStringLiteral("appBundleId: ") + recordText(appBundleId),
                         QStringLiteral("windowTitle: ") + recordText(windowTitle),
                         QStringLiteral("url: ") + recordText(url),
                         QStringLiteral("domain: ") + recordText(domain),
                         QStringLiteral("isPrivate: ") + recordText(isPrivate),
                         QStringLiteral("category: ") + recordText(category),
                         QStringLiteral("durationSeconds: ") + recordText(durationSeconds)});
}

size_t qHash(const ActivityEventRow &r, size_t seed) {
    return qHashMulti(seed, r.id, r.timestamp, r.type, r.appBundleId, r.windowTitle.has_value(),
                      r.windowTitle.value_or(QString()), r.url.has_value(),
                      r.url.value_or(QString()), r.domain.has_value(), r.domain.value_or(QString()),
                      r.isPrivate, r.category, r.durationSeconds.has_value(),
                      r.durationSeconds.value_or(qint64()));
}

} // namespace pelto::db
