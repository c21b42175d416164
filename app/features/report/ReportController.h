#pragma once

#include "features/report/ReportState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <utility>

namespace pelto::data {
class AgentBridgeService;
}
namespace pelto::goal {
class DailyGoalMinutes;
class ReportSessions;
} // namespace pelto::goal
namespace pelto::platform {
class Clock;
class Timer;
} // namespace pelto::platform

namespace pelto::report {

// The daily report screen's controller: the selected day (today at first), stepping and picking
// days, and the record of the selected day, rebuilt every 60 seconds while it lives. One per
// shown screen, so leaving the screen and coming back starts again at today. The record is built
// off the UI thread and cached on the selected moment and the revision of the session list, so
// anything else that rebuilds the views (hover, a new goal) reuses it. UI thread.
class ReportController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with the report screen")
    Q_PROPERTY(pelto::report::ReportState state READ state NOTIFY stateChanged)
public:
    static constexpr int kRefreshSeconds = 60;

    struct Dependencies {
        goal::ReportSessions *sessions = nullptr;
        goal::DailyGoalMinutes *goal = nullptr;
        // None: the record holds the session values alone.
        data::AgentBridgeService *bridge = nullptr;
        platform::Clock *clock = nullptr;
    };

    explicit ReportController(Dependencies dependencies, QObject *parent = nullptr);
    ~ReportController() override;

    ReportState state() const { return m_state; }
    // How many records were built (cache misses), for tests and diagnostics.
    int builds() const { return m_builds; }

    // The same local time of day on the date before; drops the cached record. Where the clocks
    // skip that time on that date, the date's first moment.
    Q_INVOKABLE void previousDay();
    // The same local time of day on the next date (or its first moment, as above), no later
    // than now; nothing on today.
    Q_INVOKABLE void nextDay();
    // Shows the local date `year`-`month`-`day` (month 1-12) from its first moment. Dates after
    // today are taken as today. Fields rather than a QDate: QML turns a QDate into a UTC
    // midnight, which west of UTC is the evening before.
    Q_INVOKABLE void pickDate(int year, int month, int day);
    // Drops the cached record and builds it again (the 60-second tick).
    Q_INVOKABLE void refresh();

signals:
    void stateChanged();

private:
    struct Cache {
        QDateTime selected;
        quint64 revision = 0;
        ReportMetrics record;
    };

    void onSessionsChanged();
    void onGoalChanged();
    void select(const QDateTime &selected);
    void update();
    QCoro::Task<void> build(quint64 generation, QDateTime selected, quint64 revision);
    void publish(ReportState next);
    ReportState withNavigation(ReportState next) const;
    ReportState withInsights(ReportState next) const;
    int goalMinutes() const;

    QPointer<goal::ReportSessions> m_sessions;
    QPointer<goal::DailyGoalMinutes> m_goal;
    QPointer<data::AgentBridgeService> m_bridge;
    QPointer<platform::Clock> m_clock;
    std::unique_ptr<platform::Timer> m_refreshTimer;
    ReportState m_state;
    std::optional<Cache> m_cache;
    // The key of the build under way, so that a rebuild of the views does not start another.
    std::optional<std::pair<QDateTime, quint64>> m_pending;
    quint64 m_revision = 0;
    // The session rows the revision stands for: a delivery of the same rows keeps it.
    nlohmann::ordered_json m_revisionRows;
    quint64 m_generation = 0;
    int m_builds = 0;
};

} // namespace pelto::report
