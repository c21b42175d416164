// Taking the agent's rows: the live stream's factory and the start-up copy.
#include "data/datasources/agent/AgentBridgeService.h"

#include "core/platform/Clock.h"
#include "data/datasources/agent/AgentDbConnection.h"
#include "data/datasources/agent/AgentDbTransaction.h"
#include "data/datasources/agent/AgentEventRow.h"

#include <QDebug>
#include <QFileInfo>

#include <exception>

namespace pelto::data {

namespace {
constexpr int kBackfillLimit = 5000;

void log(const QString &line) {
    qInfo().noquote() << line;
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
    // Failing to open is the caller's to handle.
    AgentDbConnection db = AgentDbConnection::open(path, AgentDbConnection::Mode::ReadWrite);
    lockDownDbPermissions(path);
    try {
        db.exec("PRAGMA journal_mode=WAL");
        // Reading and marking in one transaction: a failure part-way marks nothing, so no row
        // is taken without its event reaching the App, and the live poll cannot take a row
        // between this read and this mark.
        AgentDbTransaction transaction(db);
        const QList<AgentEventRow> rows = AgentEventRow::readUntaken(db, kBackfillLimit);
        if (rows.isEmpty()) {
            co_return QList<domain::ActivityEvent>();
        }
        QList<qint64> ids;
        QList<domain::ActivityEvent> events;
        ids.reserve(rows.size());
        const QDateTime now = clock().nowLocal();
        for (const AgentEventRow &row : rows) {
            ids.append(row.id);
            if (std::optional<domain::ActivityEvent> event = row.toActivityEvent(now)) {
                events.append(std::move(*event));
            }
        }
        AgentEventRow::markTaken(db, ids);
        transaction.commit();
        log(QStringLiteral("AgentBridge: Read ") + QString::number(events.size()) +
            QStringLiteral(" unsynced events"));
        co_return events;
    } catch (const std::exception &error) {
        log(QStringLiteral("AgentBridge: Failed to read events: ") +
            QString::fromUtf8(error.what()));
    }
    co_return QList<domain::ActivityEvent>();
}

} // namespace pelto::data
