#include "features/report/ReportLoader.h"

#include "data/datasources/agent/AgentBridgeService.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace pelto::report {

namespace {

ReportMetrics buildSessions(const nlohmann::ordered_json &maps, const QDateTime &selected,
                            int goalMinutes, const QDateTime &now) {
    return build4(maps, selected, goalMinutes, now);
}

} // namespace

QCoro::Task<ReportMetrics> ReportLoader::load(QPointer<data::AgentBridgeService> bridge,
                                              nlohmann::ordered_json sessionMaps,
                                              QDateTime selected, int goalMinutes, QDateTime now) {
    // The maps move into the worker, which parses and sorts them.
    QFuture<ReportMetrics> sessions =
        QtConcurrent::run([maps = std::move(sessionMaps), selected, goalMinutes, now] {
            return buildSessions(maps, selected, goalMinutes, now);
        });
    if (!bridge) {
        const ReportMetrics alone = co_await sessions;
        co_return mergeAgent(alone, AgentDayAnalyses{});
    }
    // One read of the agent's day feeds all four analyses, on a worker thread of its own while
    // the session figures are computed on another (the task starts running when made).
    QCoro::Task<data::DayAnalyses> analyses = bridge->analyseDay(selected);
    QCoro::Task<std::optional<QDateTime>> firstRecord = bridge->firstRecordTime();
    const data::DayAnalyses day = co_await std::move(analyses);
    const std::optional<QDateTime> first = co_await std::move(firstRecord);
    AgentDayAnalyses agent;
    agent.trackedFromHour = trackedFromHour(first, selected.toLocalTime().date());
    agent.hours = day.hours;
    agent.bestBlockMin = day.blocks.bestBlockMin;
    agent.distractions = day.distractions;
    agent.diagnosis = day.leaks;
    const ReportMetrics record = co_await sessions;
    co_return mergeAgent(record, agent);
}

} // namespace pelto::report
