#include "core/di/AppRegistry.h"

#include "core/di/CurrentUser.h"
#include "core/di/StartupJob.h"
#include "core/goal/DailyStreak.h"
#include "core/goal/TodayDeepWorkSeconds.h"
#include "core/platform/Clock.h"
#include "core/services/AppIndexService.h"
#include "core/services/backend/AuthClient.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/classification/AppClassificationService.h"
#include "core/services/greeting/GreetingService.h"
#include "core/services/tracking/TrackingService.h"
#include "data/datasources/agent/AgentBootstrap.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "data/repositories/FocusScoreRepositoryImpl.h"
#include "data/repositories/TrackingRepositoryImpl.h"
#include "features/deep_session/DeepSessionController.h"
#include "features/settings/SettingsController.h"

#include <QDebug>

namespace pelto::di {

// The agent, live tracking, classification, the deep-work session and the greetings.

data::AgentBridgeService *AppRegistry::agentBridgeServiceProvider() {
    if (!m_agentBridge) {
        m_agentBridge = m_options.agentBridge ? m_options.agentBridge()
                                              : std::make_unique<data::AgentBridgeService>();
    }
    return m_agentBridge.get();
}

StartupJob *AppRegistry::agentBootstrapProvider() {
    if (!m_agentBootstrapJob) {
        m_agentBootstrap = std::make_unique<data::AgentBootstrap>(agentBridgeServiceProvider(),
                                                                  activityDaoProvider());
        m_agentBootstrapJob =
            std::make_unique<StartupJob>(nullptr, [this] { return bootstrapAgent(); });
    }
    return m_agentBootstrapJob.get();
}

QCoro::Task<void> AppRegistry::bootstrapAgent() {
    const int stored = co_await m_agentBootstrap->run();
    Q_UNUSED(stored);
}

data::TrackingRepositoryImpl *AppRegistry::trackingRepositoryProvider() {
    if (!m_trackingRepository && trackingPlatformProvider()) {
        m_trackingRepository =
            std::make_unique<data::TrackingRepositoryImpl>(agentBridgeServiceProvider());
    }
    return m_trackingRepository.get();
}

services::AppClassificationService *AppRegistry::appClassificationServiceProvider() {
    if (m_appClassificationBuilt)
        return m_appClassification.get();
    m_appClassificationBuilt = true;
    services::AppIndexService *appIndex = appIndexServiceProvider();
    if (!appIndex)
        return nullptr;
    try {
        m_appClassification = std::make_unique<services::AppClassificationService>(
            appCategoryDaoProvider(), appIndex, [this] { return classificationAccessToken(); },
            m_backendClient->config().functionsUrl(QStringLiteral("classify-apps")),
            m_backendClient->config().publishableKey, m_clock);
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("Ostrel: Classification unavailable: ") +
                                    QString::fromUtf8(error.what());
    }
    return m_appClassification.get();
}

QCoro::Task<std::optional<QString>> AppRegistry::classificationAccessToken() {
    if (!m_backendClient->auth()->currentSession())
        co_return std::nullopt;
    const QString token = co_await m_backendClient->auth()->accessToken();
    if (token.isEmpty())
        co_return std::nullopt;
    co_return token;
}

StartupJob *AppRegistry::appClassificationInitProvider() {
    if (!m_appClassificationInit) {
        appClassificationServiceProvider();
        m_appClassificationInit = std::make_unique<StartupJob>(
            currentUserProvider(), [this] { return initializeClassification(); });
    }
    return m_appClassificationInit.get();
}

QCoro::Task<void> AppRegistry::initializeClassification() {
    if (!m_currentUser || !m_currentUser->isSignedIn() || !m_appClassification)
        co_return;
    co_await m_appClassification->initialize();
}

tracking::TrackingService *AppRegistry::trackingServiceProvider() {
    if (!m_trackingService) {
        tracking::TrackingService::Dependencies dependencies;
        dependencies.clock = m_clock;
        dependencies.calculateFocusScore = calculateFocusScoreProvider();
        dependencies.detectDistraction = detectDistractionProvider();
        dependencies.focusScoreRepository = focusScoreRepositoryProvider();
        dependencies.host = m_host;
        dependencies.repository = trackingRepositoryProvider();
        dependencies.trackingPlatform = trackingPlatformProvider();
        dependencies.overlayPlatform = overlayPlatformProvider();
        dependencies.offlineQueue = offlineQueueProvider();
        dependencies.supabase = supabaseServiceProvider();
        // The engine feeds the session it is given; the controller reaches the engine back only
        // when the menu bar toggles tracking. The classification is reached at each use, so it
        // need not exist before the engine.
        dependencies.session = deepSessionControllerProvider();
        dependencies.classification = [this] { return appClassificationServiceProvider(); };
        // The user's setting, read at each nudge so a change applies to the next one.
        dependencies.nudgeCooldownSeconds = [this] {
            return settingsControllerProvider()->state().nudgeCooldownSeconds;
        };
        m_trackingService = std::make_unique<tracking::TrackingService>(std::move(dependencies));
    }
    return m_trackingService.get();
}

deep_session::DeepSessionController *AppRegistry::deepSessionControllerProvider() {
    if (!m_deepSessionController) {
        deep_session::DeepSessionController::Cloud cloud{
            .queue = offlineQueueProvider(),
            .supabase = supabaseServiceProvider(),
            .devices = deviceServiceProvider(),
        };
        m_deepSessionController = std::make_unique<deep_session::DeepSessionController>(
            m_clock, deepSessionDaoProvider(), m_host, m_preferences,
            [this]() -> deep_session::TrackingToggle * { return trackingServiceProvider(); },
            cloud);
    }
    return m_deepSessionController.get();
}

services::GreetingService *AppRegistry::greetingServiceProvider() {
    if (!m_greetingService) {
        m_greetingService = std::make_unique<services::GreetingService>(m_clock, [this] {
            services::GreetingService::Inputs inputs;
            inputs.sessionActive = deepSessionControllerProvider()->state().isActive;
            goal::TodayDeepWorkSeconds *today = todayDeepWorkSecondsProvider();
            if (today->hasData())
                inputs.todayDeepWorkSeconds = today->value();
            goal::DailyStreak *streak = dailyStreakProvider();
            if (streak->hasData())
                inputs.streakDays = streak->value();
            return inputs;
        });
    }
    return m_greetingService.get();
}

} // namespace pelto::di
