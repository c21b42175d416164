#pragma once

#include "domain/entities/ActivityEvent.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pelto::data {

class AgentDbConnection;

// One row of the agent's events table that the App has not taken yet, and the two things done
// with such rows: reading the oldest ones and marking them taken. Shared by the live poll and
// the start-up copy.
struct AgentEventRow {
    qint64 id = 0;
    std::optional<QString> timestamp;
    std::optional<QString> type;
    std::optional<QString> bundleId;
    std::optional<QString> windowTitle;

    // Events of agent rows are named by this and the row id in decimal.
    static constexpr auto kEventIdPrefix = "agent_";
    // The row id an event id names, or none for an event not named after an agent row.
    static std::optional<qint64> rowIdOf(const QString &eventId);

    // The event this row stands for, or none for a type the App does not know. A stamp that
    // does not parse gives `now`.
    std::optional<domain::ActivityEvent> toActivityEvent(const QDateTime &now) const;

    // Up to `limit` untaken rows with an id above `afterId` (and at most `upToId` when given),
    // oldest id first.
    static QList<AgentEventRow> readUntaken(AgentDbConnection &db, int limit, qint64 afterId = 0,
                                            std::optional<qint64> upToId = std::nullopt);
    // Sets synced = 1 on `ids`, at most 500 bound ids per statement.
    static void markTaken(AgentDbConnection &db, const QList<qint64> &ids);
    // Sets synced = 0 on `ids` again, in the same chunks.
    static void markUntaken(AgentDbConnection &db, const QList<qint64> &ids);
};

} // namespace pelto::data
