// Taking the agent's rows: the live stream's factory and the start-up copy.
#include "core/platform/LogLine.h"
#include "data/datasources/agent/AgentBridgeService.h"

#include "core/platform/Clock.h"
#include "data/datasources/agent/AgentBacklog.h"
#include "data/datasources/agent/AgentDbConnection.h"
#include "data/datasources/agent/AgentDbError.h"
#include "data/datasources/agent/AgentDbTransaction.h"
#include "data/datasources/agent/AgentEventRow.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <string>

namespace pelto::data {

namespace {
constexpr int kBackfillLimit = 5000;

// What the start-up copy's worker gives back. Logging is left to the caller's thread, so the
// lines keep their order with the rest of the start-up.
struct BacklogRead {
    AgentBacklogBatch batch;
    std::optional<std::string> openError;
    std::optional<QString> readError;
};

// Runs on a worker thread with a connection of its own: reads up to 5,000 of the rows the copy
// owns and maps them to events. Nothing is marked here: a row is taken only once the App's own
// database holds it, so a copy cut short at any moment leaves its rows waiting.
BacklogRead readBacklogRows(const QString &path, const QDateTime &now,
                            const std::shared_ptr<AgentBacklog> &backlog, qint64 afterRowId) {
    BacklogRead read;
    AgentDbConnection db;
    try {
        db = AgentDbConnection::open(path, AgentDbConnection::Mode::ReadWrite,
                                     AgentDbConnection::kWorkerBusyTimeoutMs);
    } catch (const std::exception &error) {
        read.openError = error.what();
        return read;
    }
    AgentBridgeService::lockDownDbPermissions(path);
    try {
        db.exec("PRAGMA journal_mode=WAL");
        const std::optional<qint64> ceiling = backlog->ceiling(db);
        const QList<AgentEventRow> rows =
            AgentEventRow::readUntaken(db, kBackfillLimit, afterRowId, ceiling);
        read.batch.rowIds.reserve(rows.size());
        read.batch.events.reserve(rows.size());
        for (const AgentEventRow &row : rows) {
            read.batch.rowIds.append(row.id);
            if (std::optional<domain::ActivityEvent> event = row.toActivityEvent(now)) {
                read.batch.events.append(std::move(*event));
            }
        }
    } catch (const std::exception &error) {
        read.batch = {};
        read.readError = QString::fromUtf8(error.what());
    }
    return read;
}

// Runs on a worker thread: marks the rows taken, all or none.
std::optional<QString> markRowsTaken(const QString &path, const QList<qint64> &rowIds) {
    try {
        AgentDbConnection db = AgentDbConnection::open(path, AgentDbConnection::Mode::ReadWrite,
                                                       AgentDbConnection::kWorkerBusyTimeoutMs);
        AgentDbTransaction transaction(db);
        AgentEventRow::markTaken(db, rowIds);
        transaction.commit();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<AgentEventStream> AgentBridgeService::eventStream() {
    return std::make_unique<AgentEventStream>(agentDbPath(), clock(), m_backlog);
}

void AgentBridgeService::reserveBacklog() {
    m_backlog->reserve();
    const QString path = agentDbPath();
    if (!QFileInfo::exists(path)) {
        m_backlog->settle(0);
        return;
    }
    // The boundary as of now, so that what the agent writes while the App starts (the agent's
    // check, the title rewrite) reaches tracking. One index lookup.
    try {
        AgentDbConnection db = AgentDbConnection::open(path, AgentDbConnection::Mode::ReadOnly);
        m_backlog->ceiling(db);
    } catch (const std::exception &) {
        // Fixed instead by whichever side reads the database first.
    }
}

QCoro::Task<AgentBacklogBatch> AgentBridgeService::readBacklog(qint64 afterRowId) {
    m_backlog->reserve();
    const QString path = agentDbPath();
    if (!QFileInfo::exists(path)) {
        // Whatever the agent writes from now on is new, and the live stream's.
        m_backlog->settle(0);
        logLine(QStringLiteral("AgentBridge: Database not found at ") + path);
        co_return AgentBacklogBatch();
    }
    // The clock is the UI thread's; a stamp that does not parse gets the time the copy began.
    QFuture<BacklogRead> work =
        QtConcurrent::run(&readBacklogRows, path, clock().nowLocal(), m_backlog, afterRowId);
    const BacklogRead read = co_await work;
    if (read.openError) {
        // Failing to open is the caller's to handle.
        throw AgentDbError(*read.openError);
    }
    if (read.readError) {
        logLine(QStringLiteral("AgentBridge: Failed to read events: ") + *read.readError);
    } else if (!read.batch.events.isEmpty()) {
        logLine(QStringLiteral("AgentBridge: Read ") + QString::number(read.batch.events.size()) +
                QStringLiteral(" unsynced events"));
    }
    co_return read.batch;
}

QCoro::Task<bool> AgentBridgeService::markBacklogTaken(QList<qint64> rowIds) {
    if (rowIds.isEmpty()) {
        co_return true;
    }
    QFuture<std::optional<QString>> work = QtConcurrent::run(&markRowsTaken, agentDbPath(), rowIds);
    const std::optional<QString> error = co_await work;
    if (error) {
        logLine(QStringLiteral("AgentBridge: Failed to mark events taken: ") + *error);
        co_return false;
    }
    co_return true;
}

} // namespace pelto::data
