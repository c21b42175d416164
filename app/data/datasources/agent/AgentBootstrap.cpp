#include "data/datasources/agent/AgentBootstrap.h"

#include "core/database/ActivityEventsCompanion.h"
#include "core/database/daos/ActivityDao.h"
#include "core/platform/LogLine.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "data/datasources/agent/AgentEventRow.h"
#include "domain/entities/EventType.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace pelto::data {

namespace {

using Rows = std::vector<db::ActivityEventsCompanion>;

// The rows of events [from, to) as activity_events stores them. The result is shared, since an
// awaited QFuture hands out a copy of its result.
std::shared_ptr<Rows> rowsOf(const QList<domain::ActivityEvent> &events, qsizetype from,
                             qsizetype to) {
    auto rows = std::make_shared<Rows>();
    rows->reserve(static_cast<size_t>(to - from));
    for (qsizetype i = from; i < to; ++i) {
        const domain::ActivityEvent &event = events.at(i);
        db::ActivityEventsCompanion row;
        row.id = event.id;
        row.timestamp = event.timestamp;
        row.type = domain::nameOf(event.type);
        row.appBundleId = event.appBundleId;
        row.windowTitle = event.windowTitle;
        rows->push_back(std::move(row));
    }
    return rows;
}

// The skipped events of one batch as one line: a backlog the App already holds (a copy cut short
// before it marked its rows) is thousands of events, and a line each buried the log. One event
// keeps the line of its own; more are grouped by reason, in order of first appearance, each
// group with its count and its first and last ids.
void logSkipped(const QList<QPair<QString, QString>> &skipped) {
    if (skipped.isEmpty())
        return;
    if (skipped.size() == 1) {
        logLine(QStringLiteral("AgentBridge: Skipped event %1: %2")
                    .arg(skipped.first().first, skipped.first().second));
        return;
    }
    QStringList reasons;
    QHash<QString, QStringList> idsByReason;
    for (const auto &[id, reason] : skipped) {
        QStringList &ids = idsByReason[reason];
        if (ids.isEmpty())
            reasons.append(reason);
        ids.append(id);
    }
    QStringList groups;
    for (const QString &reason : std::as_const(reasons)) {
        const QStringList &ids = idsByReason.value(reason);
        const QString named =
            ids.size() <= 3 ? ids.join(QStringLiteral(", "))
                            : QStringLiteral("%1, %2, …, %3").arg(ids.at(0), ids.at(1), ids.last());
        groups.append(QStringLiteral("%1 (%2: %3)").arg(reason).arg(ids.size()).arg(named));
    }
    logLine(QStringLiteral("AgentBridge: Skipped %1 events: %2")
                .arg(skipped.size())
                .arg(groups.join(QStringLiteral("; "))));
}

} // namespace

AgentBootstrap::AgentBootstrap(AgentBridgeService *bridge, db::ActivityDao *activityDao,
                               QObject *parent)
    : QObject(parent)
    , m_bridge(bridge)
    , m_activityDao(activityDao) {
    // Before anything is awaited: the live stream may start polling while the agent is checked,
    // and the rows waiting now must not go to tracking alone.
    m_bridge->reserveBacklog();
}

QCoro::Task<int> AgentBootstrap::run() {
    // The App can quit while a batch is on its way: the registry deletes this copy, and the
    // database thread, winding down, still finishes the batch and resumes it. After each await
    // the copy ends unless it is still there; rows not marked taken wait for the next start.
    const QPointer<AgentBootstrap> alive(this);
    co_await m_bridge->ensureRunning();
    if (!alive)
        co_return 0;
    int stored = 0;
    int read = 0;
    qint64 afterRowId = 0;
    for (;;) {
        const AgentBacklogBatch batch = co_await m_bridge->readBacklog(afterRowId);
        if (!alive)
            co_return stored;
        if (batch.rowIds.isEmpty())
            break;
        afterRowId = batch.rowIds.last();
        read += static_cast<int>(batch.events.size());
        const BatchOutcome outcome = co_await storeBatch(batch.events);
        stored += outcome.stored;
        if (!alive)
            co_return stored;
        // Taken only now that the App's database holds them: a run cut short before this line
        // leaves the rows waiting, and the next start finds them already held. Rows that could
        // not be stored stay waiting for the next start.
        QList<qint64> taken;
        taken.reserve(batch.rowIds.size());
        for (const qint64 rowId : batch.rowIds) {
            if (!outcome.unstoredRowIds.contains(rowId))
                taken.append(rowId);
        }
        co_await m_bridge->markBacklogTaken(taken);
        if (!alive)
            co_return stored;
    }
    if (read > 0)
        logLine(QStringLiteral("AgentBridge: Backfilled %1 / %2 events").arg(stored).arg(read));
    co_return stored;
}

QCoro::Task<AgentBootstrap::BatchOutcome>
AgentBootstrap::storeBatch(QList<domain::ActivityEvent> events) {
    BatchOutcome outcome;
    if (events.isEmpty())
        co_return outcome;
    // As in run(): the copy may be deleted while a step is awaited.
    const QPointer<AgentBootstrap> alive(this);

    // Ids the App holds already were stored by an earlier copy that ended before it could mark
    // them taken. Left out up front, since a whole batch of them would otherwise fail row by row.
    QStringList ids;
    ids.reserve(events.size());
    for (const domain::ActivityEvent &event : std::as_const(events))
        ids.append(event.id);
    QSet<QString> held;
    try {
        held = co_await m_activityDao->storedIds(ids);
    } catch (const std::exception &) {
        // The insert below meets the same fault and reports it per row.
        held.clear();
    }
    if (!alive)
        co_return outcome;
    // (event id, reason), in the order the events were skipped.
    QList<QPair<QString, QString>> skipped;
    QList<domain::ActivityEvent> fresh;
    fresh.reserve(events.size());
    for (domain::ActivityEvent &event : events) {
        if (held.contains(event.id)) {
            skipped.append({event.id, QStringLiteral("already stored")});
            continue;
        }
        fresh.append(std::move(event));
    }

    // All rows in one transaction. A transaction that fails stores nothing, so a failed range is
    // split in halves until each row that cannot be stored stands alone: a few bad rows cost a
    // few dozen transactions instead of one per row, and every other row is still stored.
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    if (!fresh.isEmpty())
        ranges.emplace_back(0, fresh.size());
    while (!ranges.empty()) {
        const auto [from, to] = ranges.back();
        ranges.pop_back();
        // Thousands of rows: their values are built off the UI thread.
        QFuture<std::shared_ptr<Rows>> building = QtConcurrent::run(&rowsOf, fresh, from, to);
        const std::shared_ptr<Rows> batch = co_await building;
        if (!alive)
            co_return outcome;
        QString failure;
        try {
            co_await m_activityDao->insertEvents(std::move(*batch));
            outcome.stored += static_cast<int>(to - from);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!alive)
            co_return outcome;
        if (failure.isNull())
            continue;
        if (to - from == 1) {
            const QString &id = fresh.at(from).id;
            skipped.append({id, failure});
            if (const std::optional<qint64> rowId = AgentEventRow::rowIdOf(id))
                outcome.unstoredRowIds.insert(*rowId);
            continue;
        }
        // The first half goes on top, so rows are stored and skipped in their order.
        const qsizetype middle = from + (to - from) / 2;
        ranges.emplace_back(middle, to);
        ranges.emplace_back(from, middle);
    }
    logSkipped(skipped);
    co_return outcome;
}

} // namespace pelto::data
