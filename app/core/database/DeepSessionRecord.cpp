#include "core/database/DeepSessionRecord.h"

#include "core/database/RecordText.h"
#include "core/database/RowReader.h"

#include <QHashFunctions>

namespace pelto::db {

DeepSessionRecord DeepSessionRecord::fromRow(const ResultRow &row, const QString &prefix) {
    const RowReader r(row, prefix);
    return DeepSessionRecord{r.text(QStringLiteral("id")),
                             r.dateTime(QStringLiteral("started_at")),
                             r.integer(QStringLiteral("duration_seconds")),
                             r.integer(QStringLiteral("elapsed_seconds")),
                             r.text(QStringLiteral("status")),
                             r.integer(QStringLiteral("switch_count")),
                             r.integer(QStringLiteral("phone_unlocks")),
                             r.optionalText(QStringLiteral("intention")),
                             r.text(QStringLiteral("focus_apps")),
                             r.integer(QStringLiteral("urges_total")),
                             r.integer(QStringLiteral("urges_resisted")),
                             r.boolean(QStringLiteral("synced")),
                             r.optionalText(QStringLiteral("cloud_id"))};
}

QString DeepSessionRecord::toString() const {
    return recordString(QStringLiteral("DeepSessionRecord"),
                        {QStringLiteral("id: ") + recordText(id),
                         QStringLiteral("startedAt: ") + recordText(startedAt),
                         QStringLiteral("durationSeconds: ") + recordText(durationSeconds),
                         QStringLiteral("elapsedSeconds: ") + recordText(elapsedSeconds),
                         QStringLiteral("status: ") + recordText(status),
                         QStringLiteral("switchCount: ") + recordText(switchCount),
                         QStringLiteral("phoneUnlocks: ") + recordText(phoneUnlocks),
                         QStringLiteral("intention: ") + recordText(intention),
                         QStringLiteral("focusApps: ") + recordText(focusApps),
                         QStringLiteral("urgesTotal: ") + recordText(urgesTotal),
                         QStringLiteral("urgesResisted: ") + recordText(urgesResisted),
                         QStringLiteral("synced: ") + recordText(synced),
                         QStringLiteral("cloudId: ") + recordText(cloudId)});
}

size_t qHash(const DeepSessionRecord &r, size_t seed) {
    return qHashMulti(seed, r.id, r.startedAt, r.durationSeconds, r.elapsedSeconds, r.status,
                      r.switchCount, r.phoneUnlocks, r.intention.has_value(),
                      r.intention.value_or(QString()), r.focusApps, r.urgesTotal, r.urgesResisted,
                      r.synced, r.cloudId.has_value(), r.cloudId.value_or(QString()));
}

} // namespace pelto::db
