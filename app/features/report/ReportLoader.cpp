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
    // Tasks start running when made, so the four reads overlap with each other and with the
    // session figures.
    QCoro::Task<QList<data::HourlyFocusRow>> hours = bridge->getHourlyFocusBreakdown(selected);
    QCoro::Task<data::OffSessionFocusBlocks> blocks = bridge->getOffSessionFocusBlocks(selected);
    QCoro::Task<QList<data::DistractionBreakdownEntry>> distractions =
        bridge->getDistractionBreakdown(selected);
    QCoro::Task<data::LeakDiagnosis> leaks = bridge->diagnoseConcentrationLeaks(selected);

    AgentDayAnalyses agent;
    agent.hours = co_await std::move(hours);
    const data::OffSessionFocusBlocks best = co_await std::move(blocks);
    agent.bestBlockMin = best.bestBlockMin;
    agent.distractions = co_await std::move(distractions);
    agent.diagnosis = co_await std::move(leaks);
    const ReportMetrics record = co_await sessions;
    co_return mergeAgent(record, agent);
}

} // namespace pelto::report
