#include "core/database/DeepSessionRecordsCompanion.h"

namespace pelto::db {

DeepSessionRecordsCompanion
DeepSessionRecordsCompanion::insert(QString id, QDateTime startedAt, qint64 durationSeconds,
                                    Value<std::optional<QString>> intention,
                                    Value<QString> focusApps) {
    DeepSessionRecordsCompanion c;
    c.id = std::move(id);
    c.startedAt = std::move(startedAt);
    c.durationSeconds = durationSeconds;
    c.status = QStringLiteral("active");
    c.intention = std::move(intention);
    c.focusApps = std::move(focusApps);
    return c;
}

ColumnValues DeepSessionRecordsCompanion::toColumns() const {
    ColumnValues out;
    if (id.present())
        out.push_back({QStringLiteral("id"), toSql(id.value())});
    if (startedAt.present())
        out.push_back({QStringLiteral("started_at"), toSql(startedAt.value())});
    if (durationSeconds.present())
        out.push_back({QStringLiteral("duration_seconds"), toSql(durationSeconds.value())});
    if (elapsedSeconds.present())
        out.push_back({QStringLiteral("elapsed_seconds"), toSql(elapsedSeconds.value())});
    if (status.present())
        out.push_back({QStringLiteral("status"), toSql(status.value())});
    if (switchCount.present())
        out.push_back({QStringLiteral("switch_count"), toSql(switchCount.value())});
    if (phoneUnlocks.present())
        out.push_back({QStringLiteral("phone_unlocks"), toSql(phoneUnlocks.value())});
    if (intention.present())
        out.push_back({QStringLiteral("intention"), toSql(intention.value())});
    if (focusApps.present())
        out.push_back({QStringLiteral("focus_apps"), toSql(focusApps.value())});
    if (urgesTotal.present())
        out.push_back({QStringLiteral("urges_total"), toSql(urgesTotal.value())});
    if (urgesResisted.present())
        out.push_back({QStringLiteral("urges_resisted"), toSql(urgesResisted.value())});
    if (synced.present())
        out.push_back({QStringLiteral("synced"), toSql(synced.value())});
    if (cloudId.present())
        out.push_back({QStringLiteral("cloud_id"), toSql(cloudId.value())});
    if (rowid.present())
        out.push_back({QStringLiteral("rowid"), toSql(rowid.value())});
    return out;
}

QString DeepSessionRecordsCompanion::toString() const {
    return recordString(QStringLiteral("DeepSessionRecordsCompanion"),
                        {QStringLiteral("id: ") + id.toString(),
                         QStringLiteral("startedAt: ") + startedAt.toString(),
                         QStringLiteral("durationSeconds: ") + durationSeconds.toString(),
                         QStringLiteral("elapsedSeconds: ") + elapsedSeconds.toString(),
                         QStringLiteral("status: ") + status.toString(),
                         QStringLiteral("switchCount: ") + switchCount.toString(),
                         QStringLiteral("phoneUnlocks: ") + phoneUnlocks.toString(),
                         QStringLiteral("intention: ") + intention.toString(),
                         QStringLiteral("focusApps: ") + focusApps.toString(),
                         QStringLiteral("urgesTotal: ") + urgesTotal.toString(),
                         QStringLiteral("urgesResisted: ") + urgesResisted.toString(),
                         QStringLiteral("synced: ") + synced.toString(),
                         QStringLiteral("cloudId: ") + cloudId.toString(),
                         QStringLiteral("rowid: ") + rowid.toString()});
}

} // namespace pelto::db
