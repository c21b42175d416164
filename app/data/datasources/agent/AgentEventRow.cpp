#include "data/datasources/agent/AgentEventRow.h"

#include "data/datasources/agent/AgentDbConnection.h"

namespace pelto::data {

namespace {
constexpr qsizetype kMarkChunk = 500;
}

std::optional<qint64> AgentEventRow::rowIdOf(const QString &eventId) {
    const QLatin1String prefix(kEventIdPrefix);
    if (!eventId.startsWith(prefix)) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 id = eventId.mid(prefix.size()).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

std::optional<domain::ActivityEvent> AgentEventRow::toActivityEvent(const QDateTime &now) const {
    using domain::EventType;
    const QString kind = type.value_or(QString());
    std::optional<EventType> eventType;
    if (kind == QLatin1String("appSwitch")) {
        eventType = EventType::appSwitch;
    } else if (kind == QLatin1String("windowChange")) {
        eventType = EventType::tabChange;
    } else if (kind == QLatin1String("idle")) {
        eventType = EventType::idleStart;
    } else if (kind == QLatin1String("active")) {
        eventType = EventType::idleEnd;
    }
    if (!eventType) {
        return std::nullopt;
    }
    domain::ActivityEvent event;
    event.id = QLatin1String(kEventIdPrefix) + QString::number(id);
    const QDateTime parsed =
        timestamp ? QDateTime::fromString(*timestamp, Qt::ISODateWithMs) : QDateTime();
    event.timestamp = parsed.isValid() ? parsed : now;
    event.type = *eventType;
    event.appBundleId = bundleId.value_or(QStringLiteral("unknown"));
    event.windowTitle = windowTitle;
    event.isPrivate = false;
    event.category = domain::AppCategory::unknown;
    return event;
}

QList<AgentEventRow> AgentEventRow::readUntaken(AgentDbConnection &db, int limit, qint64 afterId,
                                                std::optional<qint64> upToId) {
    AgentDbStatement query = db.prepare(
        QStringLiteral("SELECT id, timestamp, type, bundle_id, window_title FROM events WHERE "
                       "synced = 0 AND id > ?%1 ORDER BY id ASC LIMIT %2")
            .arg(upToId ? QStringLiteral(" AND id <= ?") : QString())
            .arg(limit));
    query.bindInt64(1, afterId);
    if (upToId) {
        query.bindInt64(2, *upToId);
    }
    QList<AgentEventRow> rows;
    while (query.step()) {
        rows.append(AgentEventRow{query.columnInt64(0), query.columnText(1), query.columnText(2),
                                  query.columnText(3), query.columnText(4)});
    }
    return rows;
}

namespace {

void setSynced(AgentDbConnection &db, const QList<qint64> &ids, int synced) {
    for (qsizetype start = 0; start < ids.size(); start += kMarkChunk) {
        const qsizetype count = std::min(kMarkChunk, ids.size() - start);
        QStringList placeholders;
        placeholders.fill(QStringLiteral("?"), count);
        AgentDbStatement update =
            db.prepare(QStringLiteral("UPDATE events SET synced = %1 WHERE id IN (").arg(synced) +
                       placeholders.join(QLatin1Char(',')) + QLatin1Char(')'));
        for (qsizetype i = 0; i < count; ++i) {
            update.bindInt64(static_cast<int>(i + 1), ids.at(start + i));
        }
        update.step();
    }
}

} // namespace

void AgentEventRow::markTaken(AgentDbConnection &db, const QList<qint64> &ids) {
    setSynced(db, ids, 1);
}

void AgentEventRow::markUntaken(AgentDbConnection &db, const QList<qint64> &ids) {
    setSynced(db, ids, 0);
}

} // namespace pelto::data
