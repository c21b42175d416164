#include "core/di/AppRegistry.h"

#include "core/async/DetachedTask.h"
#include "core/goal/AdaptiveGoalUpdater.h"
#include "core/goal/DailyGoalMinutes.h"
#include "core/goal/DailyStreak.h"
#include "core/goal/ReportSessions.h"
#include "core/goal/TodayDeepWorkSeconds.h"
#include "core/platform/Clock.h"
#include "core/services/digest/DailyDigestBootstrap.h"
#include "core/services/digest/DailyDigestService.h"
#include "core/services/digest/QueuedDigestUploader.h"

namespace pelto::di {

// The daily goal, the streak, the session report and the daily digest.

goal::DailyGoalMinutes *AppRegistry::dailyGoalMinutesProvider() {
    if (!m_dailyGoalMinutes)
        m_dailyGoalMinutes = std::make_unique<goal::DailyGoalMinutes>(m_preferences);
    return m_dailyGoalMinutes.get();
}

goal::DailyStreak *AppRegistry::dailyStreakProvider() {
    if (!m_dailyStreak) {
        m_dailyStreak = std::make_unique<goal::DailyStreak>(deepSessionDaoProvider(),
                                                            dailyGoalMinutesProvider(), m_clock);
    }
    return m_dailyStreak.get();
}

goal::TodayDeepWorkSeconds *AppRegistry::todayDeepWorkSecondsProvider() {
    if (!m_todayDeepWorkSeconds)
        m_todayDeepWorkSeconds =
            std::make_unique<goal::TodayDeepWorkSeconds>(deepSessionDaoProvider());
    return m_todayDeepWorkSeconds.get();
}

goal::ReportSessions *AppRegistry::reportSessionsProvider() {
    if (!m_reportSessions)
        m_reportSessions = std::make_unique<goal::ReportSessions>(deepSessionDaoProvider());
    return m_reportSessions.get();
}

goal::AdaptiveGoalUpdater *AppRegistry::adaptiveGoalUpdaterProvider() {
    if (!m_adaptiveGoalUpdater) {
        m_adaptiveGoalUpdater = std::make_unique<goal::AdaptiveGoalUpdater>(
            m_preferences, deepSessionDaoProvider(), dailyGoalMinutesProvider(), m_clock);
        // run() catches every failure into the updater's own state, so nobody needs to await it.
        m_adaptiveGoalUpdater->run();
    }
    return m_adaptiveGoalUpdater.get();
}

services::DailyDigestService *AppRegistry::dailyDigestServiceProvider() {
    if (!m_dailyDigestService)
        m_dailyDigestService = std::make_unique<services::DailyDigestService>();
    return m_dailyDigestService.get();
}

services::DailyDigestBootstrap *AppRegistry::dailyDigestBootstrapProvider() {
    if (!m_dailyDigestBootstrap) {
        m_digestUploader = std::make_unique<services::QueuedDigestUploader>(
            offlineQueueProvider(), supabaseServiceProvider(), m_backendClient);
        m_dailyDigestBootstrap = std::make_unique<services::DailyDigestBootstrap>(
            m_preferences, dailyDigestServiceProvider(), focusScoreDaoProvider(),
            deepSessionDaoProvider(), m_digestUploader.get(), m_clock);
        // run() keeps its outcome in the job's own status and never throws.
        async::startDetached(m_dailyDigestBootstrap->run(),
                             QStringLiteral("Ostrel: Daily digest failed"));
    }
    return m_dailyDigestBootstrap.get();
}

} // namespace pelto::di
