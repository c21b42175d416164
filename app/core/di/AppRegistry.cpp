#include "core/di/AppRegistry.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/ActivityDao.h"
#include "core/database/daos/AppCategoryDao.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/database/daos/FocusScoreDao.h"
#include "core/database/daos/SessionDao.h"
#include "core/platform/Clock.h"
#include "core/platform/Preferences.h"
#include "core/services/AppIndexService.h"
#include "core/services/device/DeviceService.h"
#include "core/services/device/SystemMachineInfo.h"
#include "core/services/digest/DailyDigestService.h"
#include "data/datasources/platform/OverlayPlatform.h"
#include "data/datasources/platform/TrackingPlatform.h"
#include "data/repositories/FocusScoreRepositoryImpl.h"
#include "domain/usecases/CalculateFocusScore.h"
#include "domain/usecases/DetectDistraction.h"
#include "features/goal/AdaptiveGoalUpdater.h"
#include "features/goal/DailyGoalMinutes.h"
#include "features/goal/DailyStreak.h"
#include "features/goal/ReportSessions.h"
#include "features/goal/TodayDeepWorkSeconds.h"

#include <stdexcept>

namespace pelto::di {

AppRegistry::AppRegistry(Host *host, platform::Clock *clock, QString databasePath, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_clock(clock)
    , m_databasePath(std::move(databasePath)) {}

// Members go in reverse order of declaration, so every value dies before what it was built from.
AppRegistry::~AppRegistry() = default;

void AppRegistry::overrideSharedPreferences(platform::Preferences *preferences) {
    m_preferences = preferences;
}

platform::Preferences *AppRegistry::sharedPreferencesProvider() {
    if (!m_preferences)
        throw std::logic_error("Override sharedPreferencesProvider in main");
    return m_preferences;
}

db::AppDatabase *AppRegistry::databaseProvider() {
    if (!m_database) {
        m_database = m_databasePath.isEmpty() ? std::make_unique<db::AppDatabase>()
                                              : std::make_unique<db::AppDatabase>(m_databasePath);
    }
    return m_database.get();
}

db::ActivityDao *AppRegistry::activityDaoProvider() {
    if (!m_activityDao)
        m_activityDao = std::make_unique<db::ActivityDao>(databaseProvider(), m_clock);
    return m_activityDao.get();
}

db::SessionDao *AppRegistry::sessionDaoProvider() {
    if (!m_sessionDao)
        m_sessionDao = std::make_unique<db::SessionDao>(databaseProvider());
    return m_sessionDao.get();
}

db::FocusScoreDao *AppRegistry::focusScoreDaoProvider() {
    if (!m_focusScoreDao)
        m_focusScoreDao = std::make_unique<db::FocusScoreDao>(databaseProvider());
    return m_focusScoreDao.get();
}

db::DeepSessionDao *AppRegistry::deepSessionDaoProvider() {
    if (!m_deepSessionDao)
        m_deepSessionDao = std::make_unique<db::DeepSessionDao>(databaseProvider(), m_clock);
    return m_deepSessionDao.get();
}

db::AppCategoryDao *AppRegistry::appCategoryDaoProvider() {
    if (!m_appCategoryDao)
        m_appCategoryDao = std::make_unique<db::AppCategoryDao>(databaseProvider());
    return m_appCategoryDao.get();
}

data::FocusScoreRepositoryImpl *AppRegistry::focusScoreRepositoryProvider() {
    if (!m_focusScoreRepository)
        m_focusScoreRepository =
            std::make_unique<data::FocusScoreRepositoryImpl>(focusScoreDaoProvider());
    return m_focusScoreRepository.get();
}

domain::CalculateFocusScore *AppRegistry::calculateFocusScoreProvider() {
    if (!m_calculateFocusScore)
        m_calculateFocusScore = std::make_unique<domain::CalculateFocusScore>();
    return m_calculateFocusScore.get();
}

domain::DetectDistraction *AppRegistry::detectDistractionProvider() {
    if (!m_detectDistraction)
        m_detectDistraction = std::make_unique<domain::DetectDistraction>(m_clock);
    return m_detectDistraction.get();
}

data::TrackingPlatform *AppRegistry::trackingPlatformProvider() {
    if (!m_trackingPlatform)
        m_trackingPlatform = std::make_unique<data::TrackingPlatform>(m_host);
    return m_trackingPlatform.get();
}

data::OverlayPlatform *AppRegistry::overlayPlatformProvider() {
    if (!m_overlayPlatform)
        m_overlayPlatform = std::make_unique<data::OverlayPlatform>(m_host);
    return m_overlayPlatform.get();
}

services::AppIndexService *AppRegistry::appIndexServiceProvider() {
    if (!m_appIndexService)
        m_appIndexService = std::make_unique<services::AppIndexService>(trackingPlatformProvider());
    return m_appIndexService.get();
}

services::DeviceService *AppRegistry::deviceServiceProvider() {
    if (!m_deviceService) {
        m_deviceService = std::make_unique<services::DeviceService>(
            sharedPreferencesProvider(), std::make_unique<services::SystemMachineInfo>());
    }
    return m_deviceService.get();
}

SettableBool *AppRegistry::sidebarCollapsedProvider() {
    if (!m_sidebarCollapsed)
        m_sidebarCollapsed = std::make_unique<SettableBool>(false);
    return m_sidebarCollapsed.get();
}

void AppRegistry::nativeSidebarChannelProvider() {
    if (m_sidebarChannelInstalled)
        return;
    m_sidebarChannelInstalled = true;
    HostChannel *channel = m_host->channel(QString::fromLatin1(channels::kSidebar));
    if (!channel)
        return;
    QPointer<AppRegistry> self(this);
    channel->setIncomingHandler([self](QString method, Value arguments) {
        if (!self) {
            return [](QString, Value) -> QCoro::Task<HostReply> {
                co_return HostReply::ok(nullptr);
            }(std::move(method), std::move(arguments));
        }
        return self->onSidebarCall(std::move(method), std::move(arguments));
    });
}

QCoro::Task<HostReply> AppRegistry::onSidebarCall(QString method, Value arguments) {
    Q_UNUSED(arguments);
    if (method == QLatin1String("toggle")) {
        SettableBool *collapsed = sidebarCollapsedProvider();
        collapsed->setValue(!collapsed->value());
    }
    co_return HostReply::ok(nullptr);
}

goal::DailyGoalMinutes *AppRegistry::dailyGoalMinutesProvider() {
    if (!m_dailyGoalMinutes)
        m_dailyGoalMinutes = std::make_unique<goal::DailyGoalMinutes>(sharedPreferencesProvider());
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
            sharedPreferencesProvider(), deepSessionDaoProvider(), dailyGoalMinutesProvider(),
            m_clock);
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

} // namespace pelto::di
