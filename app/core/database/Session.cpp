#include "core/database/Session.h"

#include "core/database/RecordText.h"
#include "core/database/RowReader.h"

#include <QHashFunctions>

namespace pelto::db {

Session Session::fromRow(const ResultRow &row, const QString &prefix) {
    const RowReader r(row, prefix);
    return Session{r.text(QStringLiteral("id")),
                   r.text(QStringLiteral("app_bundle_id")),
                   r.dateTime(QStringLiteral("start_time")),
                   r.dateTime(QStringLiteral("end_time")),
                   r.integer(QStringLiteral("duration_seconds")),
                   r.text(QStringLiteral("type")),
                   r.optionalText(QStringLiteral("window_title"))};
}

QString Session::toString() const {
    return recordString(QStringLiteral("Session"),
                        {QStringLiteral("id: ") + recordText(id),
                         QStringLiteral("appBundleId: ") + recordText(appBundleId),
                         QStringLiteral("startTime: ") + recordText(startTime),
                         QStringLiteral("endTime: ") + recordText(endTime),
                         QStringLiteral("durationSeconds: ") + recordText(durationSeconds),
                         QStringLiteral("type: ") + recordText(type),
                         QStringLiteral("windowTitle: ") + recordText(windowTitle)});
}

size_t qHash(const Session &r, size_t seed) {
    return qHashMulti(seed, r.id, r.appBundleId, r.startTime, r.endTime, r.durationSeconds, r.type,
                      r.windowTitle.has_value(), r.windowTitle.value_or(QString()));
}

} // namespace pelto::db
