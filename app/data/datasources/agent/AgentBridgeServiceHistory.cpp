// How far back the agent's records reach: the moment of its oldest row, which tells the daily
// report from when on an hour without any row means the person was away from the screen rather
// than that nothing was recording.
#include "data/datasources/agent/AgentBridgeService.h"

#include "data/datasources/agent/AgentDbConnection.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace pelto::data {

namespace {

// The timestamp index makes this one step down the index, however many rows there are.
constexpr auto kFirstRecordSql = "SELECT MIN(timestamp) FROM events";

std::optional<QDateTime> oldestRecord(const QString &dbPath) {
    try {
        AgentDbConnection db = AgentDbConnection::open(dbPath, AgentDbConnection::Mode::ReadOnly,
                                                       AgentDbConnection::kWorkerBusyTimeoutMs);
        AgentDbStatement query = db.prepare(QString::fromLatin1(kFirstRecordSql));
        if (!query.step())
            return std::nullopt;
        const std::optional<QString> text = query.columnText(0);
        if (!text)
            return std::nullopt;
        QDateTime moment = QDateTime::fromString(*text, Qt::ISODateWithMs);
        if (!moment.isValid())
            return std::nullopt;
        return moment.toUTC();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<std::optional<QDateTime>> AgentBridgeService::firstRecordTime() {
    QFuture<std::optional<QDateTime>> work = QtConcurrent::run(&oldestRecord, agentDbPath());
    const std::optional<QDateTime> result = co_await work;
    co_return result;
}

} // namespace pelto::data
