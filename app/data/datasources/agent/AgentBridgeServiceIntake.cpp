// Taking the agent's rows: the live stream's factory and the start-up copy.
#include "data/datasources/agent/AgentBridgeService.h"

#include "core/platform/Clock.h"
#include "data/datasources/agent/AgentDbConnection.h"
#include "data/datasources/agent/AgentDbTransaction.h"
#include "data/datasources/agent/AgentEventRow.h"

#include "data/datasources/agent/AgentDbError.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <string>

namespace pelto::data {

namespace {
constexpr int kBackfillLimit = 5000;

void log(const QString &line) {
    qInfo().noquote() << line;
}

// What the start-up copy's worker gives back. Logging is left to the caller's thread, so the
// lines keep their order with the rest of the start-up.
struct TakenRows {
    QList<domain::ActivityEvent> events;
    std::optional<std::string> openError;
    std::optional<QString> readError;
};

// Runs on a worker thread with a connection of its own: takes up to 5,000 untaken rows and
// maps them to events.
TakenRows takeUntakenRows(const QString &path, const QDateTime &now) {
    TakenRows taken;
    AgentDbConnection db;
    try {
        db = AgentDbConnection::open(path, AgentDbConnection::Mode::ReadWrite,
                                     AgentDbConnection::kWorkerBusyTimeoutMs);
    } catch (const std::exception &error) {
        taken.openError = error.what();
        return taken;
    }
    AgentBridgeService::lockDownDbPermissions(path);
    try {
        db.exec("PRAGMA journal_mode=WAL");
        // Reading and marking in one transaction: a failure part-way marks nothing, so no row
        // is taken without its event reaching the App, and the live poll cannot take a row
        // between this read and this mark.
        AgentDbTransaction transaction(db);
        const QList<AgentEventRow> rows = AgentEventRow::readUntaken(db, kBackfillLimit);
        if (rows.isEmpty()) {
            return taken;
        }
        QList<qint64> ids;
        QList<domain::ActivityEvent> events;
        ids.reserve(rows.size());
        events.reserve(rows.size());
        for (const AgentEventRow &row : rows) {
            ids.append(row.id);
            if (std::optional<domain::ActivityEvent> event = row.toActivityEvent(now)) {
                events.append(std::move(*event));
            }
        }
        AgentEventRow::markTaken(db, ids);
        transaction.commit();
        taken.events = std::move(events);
    } catch (const std::exception &error) {
        taken.readError = QString::fromUtf8(error.what());
    }
    return taken;
}

// Runs on a worker thread: marks the rows untaken again, all or none.
std::optional<QString> markRowsUntaken(const QString &path, const QList<qint64> &rowIds) {
    try {
        AgentDbConnection db = AgentDbConnection::open(path, AgentDbConnection::Mode::ReadWrite,
                                                       AgentDbConnection::kWorkerBusyTimeoutMs);
        AgentDbTransaction transaction(db);
        AgentEventRow::markUntaken(db, rowIds);
        transaction.commit();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<AgentEventStream> AgentBridgeService::eventStream() {
    return std::make_unique<AgentEventStream>(agentDbPath(), clock());
}

QCoro::Task<QList<domain::ActivityEvent>> AgentBridgeService::backfillUnsyncedEvents() {
    const QString path = agentDbPath();
    if (!QFileInfo::exists(path)) {
        log(QStringLiteral("AgentBridge: Database not found at ") + path);
        co_return QList<domain::ActivityEvent>();
    }
    // The clock is the UI thread's; a stamp that does not parse gets the time the copy began.
    QFuture<TakenRows> work = QtConcurrent::run(&takeUntakenRows, path, clock().nowLocal());
    const TakenRows taken = co_await work;
    if (taken.openError) {
        // Failing to open is the caller's to handle.
        throw AgentDbError(*taken.openError);
    }
    if (taken.readError) {
        log(QStringLiteral("AgentBridge: Failed to read events: ") + *taken.readError);
    } else if (!taken.events.isEmpty()) {
        log(QStringLiteral("AgentBridge: Read ") + QString::number(taken.events.size()) +
            QStringLiteral(" unsynced events"));
    }
    co_return taken.events;
}

QCoro::Task<bool> AgentBridgeService::returnUnstoredEvents(QStringList eventIds) {
    QList<qint64> rowIds;
    for (const QString &eventId : std::as_const(eventIds)) {
        if (const std::optional<qint64> rowId = AgentEventRow::rowIdOf(eventId)) {
            rowIds.append(*rowId);
        }
    }
    if (rowIds.isEmpty()) {
        co_return true;
    }
    QFuture<std::optional<QString>> work =
        QtConcurrent::run(&markRowsUntaken, agentDbPath(), rowIds);
    const std::optional<QString> error = co_await work;
    if (error) {
        log(QStringLiteral("AgentBridge: Failed to return events: ") + *error);
        co_return false;
    }
    log(QStringLiteral("AgentBridge: Returned ") + QString::number(rowIds.size()) +
        QStringLiteral(" unstored events to the queue"));
    co_return true;
}

} // namespace pelto::data
