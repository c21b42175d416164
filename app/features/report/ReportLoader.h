#pragma once

#include "features/report/ReportMetrics.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>

#include <nlohmann/json.hpp>

namespace pelto::data {
class AgentBridgeService;
}

namespace pelto::report {

// Builds the merged record of one selected day. The session figures are computed on a worker
// thread while the bridge makes the four agent analyses from one read of the day on another; the
// UI thread only starts them and merges the results. Without a bridge the agent's
// values stay empty. Stateless.
class ReportLoader {
public:
    static QCoro::Task<ReportMetrics> load(QPointer<data::AgentBridgeService> bridge,
                                           nlohmann::ordered_json sessionMaps, QDateTime selected,
                                           int goalMinutes, QDateTime now);
};

} // namespace pelto::report
