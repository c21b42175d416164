#include "core/di/AppRegistry.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/ActivityDao.h"
#include "core/database/daos/AppCategoryDao.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/database/daos/FocusScoreDao.h"
#include "core/database/daos/SessionDao.h"
#include "core/di/CurrentUser.h"
#include "core/di/LinkedDevices.h"
#include "core/di/StartupJob.h"
#include "core/di/UserDisplayName.h"
#include "core/di/UserProfile.h"
#include "core/platform/Clock.h"
#include "core/platform/Preferences.h"
#include "core/platform/network/ConnectivityMonitor.h"
#include "core/services/AppIndexService.h"
#include "core/services/backend/AuthClient.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/classification/AppClassificationService.h"
#include "core/services/device/DeviceService.h"
#include "core/services/device/SystemMachineInfo.h"
#include "core/services/digest/DailyDigestBootstrap.h"
#include "core/services/digest/DailyDigestService.h"
#include "core/services/digest/QueuedDigestUploader.h"
#include "core/services/greeting/GreetingService.h"
#include "core/services/offline/DetachedTask.h"
#include "core/services/offline/OfflineQueue.h"
#include "core/services/supabase/SupabaseService.h"
#include "core/services/tracking/TrackingService.h"
#include "data/datasources/agent/AgentBootstrap.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "data/datasources/platform/OverlayPlatform.h"
#include "data/datasources/platform/TrackingPlatform.h"
#include "data/repositories/FocusScoreRepositoryImpl.h"
#include "data/repositories/TrackingRepositoryImpl.h"
#include "domain/usecases/CalculateFocusScore.h"
#include "domain/usecases/DetectDistraction.h"
#include "features/deep_session/DeepSessionController.h"
#include "features/goal/AdaptiveGoalUpdater.h"
#include "features/goal/DailyGoalMinutes.h"
#include "features/goal/DailyStreak.h"
#include "features/goal/ReportSessions.h"
#include "features/goal/TodayDeepWorkSeconds.h"

#include <QDebug>
#include <QDesktopServices>

#include <stdexcept>

namespace pelto::di {

namespace {

constexpr auto kSelectedWallpaperKey = "selected_wallpaper";
constexpr auto kDefaultWallpaper = "abstract";
constexpr double kDefaultVideoOverlay = 0.4;

} // namespace

AppRegistry::AppRegistry(Host *host, platform::Clock *clock, Options options, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_clock(clock)
    , m_options(std::move(options)) {}

// Members go in reverse order of declaration, so every value dies before what it was built from.
// The tracking service and the session controller, which reach each other, stop first; the
// tracking repository is disposed explicitly: it holds a subscription to the bridge.
AppRegistry::~AppRegistry() {
    if (m_trackingService)
        m_trackingService->dispose();
    if (m_deepSessionController)
        m_deepSessionController->dispose();
    m_greetingService.reset();
    m_trackingService.reset();
    m_deepSessionController.reset();
    if (m_trackingRepository)
        m_trackingRepository->dispose();
}

backend::BackendClient *AppRegistry::backendClient() const {
    if (!m_options.backendClient)
        throw std::logic_error("The registry was built without a backend client");
    return m_options.backendClient;
}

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
        m_database = m_options.databasePath.isEmpty()
                         ? std::make_unique<db::AppDatabase>()
                         : std::make_unique<db::AppDatabase>(m_options.databasePath);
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
        m_detectDistraction = std::make_unique<domain::DetectDistraction>();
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

services::DailyDigestBootstrap *AppRegistry::dailyDigestBootstrapProvider() {
    if (!m_dailyDigestBootstrap) {
        m_digestUploader = std::make_unique<services::QueuedDigestUploader>(
            offlineQueueProvider(), supabaseServiceProvider(), backendClient());
        m_dailyDigestBootstrap = std::make_unique<services::DailyDigestBootstrap>(
            sharedPreferencesProvider(), dailyDigestServiceProvider(), focusScoreDaoProvider(),
            deepSessionDaoProvider(), m_digestUploader.get(), m_clock);
        // run() keeps its outcome in the job's own status and never throws.
        offline::startDetached(m_dailyDigestBootstrap->run(),
                               QStringLiteral("Ostrel: Daily digest failed"));
    }
    return m_dailyDigestBootstrap.get();
}

// --- Account and backend -------------------------------------------------------------------------

supabase::SupabaseService *AppRegistry::supabaseServiceProvider() {
    if (!m_supabase) {
        supabase::SupabaseService::UrlOpener openUrl = m_options.openUrl;
        if (!openUrl)
            openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
        m_supabase = std::make_unique<supabase::SupabaseService>(backendClient(), m_clock,
                                                                 std::move(openUrl));
    }
    return m_supabase.get();
}

AuthStateValue *AppRegistry::authStateProvider() {
    if (!m_authState)
        m_authState = std::make_unique<AuthStateValue>(supabaseServiceProvider());
    return m_authState.get();
}

CurrentUser *AppRegistry::currentUserProvider() {
    if (!m_currentUser)
        m_currentUser = std::make_unique<CurrentUser>(authStateProvider());
    return m_currentUser.get();
}

UserProfile *AppRegistry::userProfileProvider() {
    if (!m_userProfile)
        m_userProfile =
            std::make_unique<UserProfile>(currentUserProvider(), supabaseServiceProvider());
    return m_userProfile.get();
}

UserDisplayName *AppRegistry::userDisplayNameProvider() {
    if (!m_userDisplayName) {
        m_userDisplayName = std::make_unique<UserDisplayName>(
            sharedPreferencesProvider(), userProfileProvider(), currentUserProvider());
    }
    return m_userDisplayName.get();
}

LinkedDevices *AppRegistry::linkedDevicesProvider() {
    if (!m_linkedDevices)
        m_linkedDevices =
            std::make_unique<LinkedDevices>(currentUserProvider(), supabaseServiceProvider());
    return m_linkedDevices.get();
}

CrossInstallBanner *AppRegistry::shouldShowCrossInstallBannerProvider() {
    if (!m_crossInstallBanner)
        m_crossInstallBanner = std::make_unique<CrossInstallBanner>(linkedDevicesProvider());
    return m_crossInstallBanner.get();
}

StartupJob *AppRegistry::deviceInitProvider() {
    if (!m_deviceInit) {
        // Both are read once, before the first run.
        supabaseServiceProvider();
        deviceServiceProvider();
        m_deviceInit = std::make_unique<StartupJob>(currentUserProvider(),
                                                    [this] { return registerDevice(); });
    }
    return m_deviceInit.get();
}

QCoro::Task<void> AppRegistry::registerDevice() {
    if (!m_currentUser || !m_currentUser->isSignedIn())
        co_return;
    QPointer<AppRegistry> self(this);
    try {
        const QString id = co_await m_deviceService->getDeviceId();
        if (!self)
            co_return;
        const QString name = co_await m_deviceService->getDeviceName();
        if (!self)
            co_return;
        co_await m_supabase->registerDevice(id, name);
    } catch (...) {
        // Registration is retried at the next start or change of user; nothing waits for it.
        qInfo().noquote() << QStringLiteral("Ostrel: Device registration failed: ") +
                                 offline::errorText(std::current_exception());
    }
}

offline::OfflineQueue *AppRegistry::offlineQueueProvider() {
    if (!m_offlineQueue) {
        m_connectivityMonitor = m_options.connectivityMonitor
                                    ? m_options.connectivityMonitor()
                                    : platform::ConnectivityMonitor::createSystem();
        m_offlineQueue = std::make_unique<offline::OfflineQueue>(
            databaseProvider(), supabaseServiceProvider(), m_connectivityMonitor.get(), m_clock);
        m_offlineQueue->startMonitoring();
    }
    return m_offlineQueue.get();
}

// --- Agent, tracking and classification ----------------------------------------------------------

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
        backend::BackendClient *client = backendClient();
        m_appClassification = std::make_unique<services::AppClassificationService>(
            appCategoryDaoProvider(), appIndex, [this] { return classificationAccessToken(); },
            client->config().functionsUrl(QStringLiteral("classify-apps")),
            client->config().publishableKey, m_clock);
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("Ostrel: Classification unavailable: ") +
                                    QString::fromUtf8(error.what());
    }
    return m_appClassification.get();
}

QCoro::Task<std::optional<QString>> AppRegistry::classificationAccessToken() {
    backend::BackendClient *client = backendClient();
    if (!client->auth()->currentSession())
        co_return std::nullopt;
    const QString token = co_await client->auth()->accessToken();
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

// --- Live tracking, sessions and greetings -------------------------------------------------------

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
        // The controller and the classification are reached at each use, so neither has to
        // exist before the engine.
        dependencies.sessionController = [this] { return deepSessionControllerProvider(); };
        dependencies.classification = [this] { return appClassificationServiceProvider(); };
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
            m_clock, deepSessionDaoProvider(), m_host, sharedPreferencesProvider(),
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
            if (today->status() == AsyncStatus::Data)
                inputs.todayDeepWorkSeconds = today->value();
            goal::DailyStreak *streak = dailyStreakProvider();
            if (streak->status() == AsyncStatus::Data)
                inputs.streakDays = streak->value();
            return inputs;
        });
    }
    return m_greetingService.get();
}

// --- Frame settings ------------------------------------------------------------------------------

QString AppRegistry::appVersionProvider() const {
    return QStringLiteral("v") + QStringLiteral(PELTO_VERSION);
}

SettableText *AppRegistry::selectedWallpaperProvider() {
    if (!m_selectedWallpaper) {
        m_selectedWallpaper = std::make_unique<SettableText>(
            sharedPreferencesProvider()
                ->getString(QString::fromLatin1(kSelectedWallpaperKey))
                .value_or(QString::fromLatin1(kDefaultWallpaper)));
    }
    return m_selectedWallpaper.get();
}

SettableBool *AppRegistry::videoBgEnabledProvider() {
    if (!m_videoBgEnabled)
        m_videoBgEnabled = std::make_unique<SettableBool>(true);
    return m_videoBgEnabled.get();
}

SettableDouble *AppRegistry::videoBgOverlayDarkProvider() {
    if (!m_videoBgOverlayDark)
        m_videoBgOverlayDark = std::make_unique<SettableDouble>(kDefaultVideoOverlay);
    return m_videoBgOverlayDark.get();
}

SettableDouble *AppRegistry::videoBgOverlayLightProvider() {
    if (!m_videoBgOverlayLight)
        m_videoBgOverlayLight = std::make_unique<SettableDouble>(kDefaultVideoOverlay);
    return m_videoBgOverlayLight.get();
}

void AppRegistry::startStartupJobs() {
    deviceInitProvider();
    nativeSidebarChannelProvider();
    appClassificationInitProvider();
    agentBootstrapProvider();
    dailyDigestBootstrapProvider();
    adaptiveGoalUpdaterProvider();
}

QObject *AppRegistry::trackingServiceObject() {
    return trackingServiceProvider();
}
QObject *AppRegistry::deepSessionControllerObject() {
    return deepSessionControllerProvider();
}
QObject *AppRegistry::currentUserObject() {
    return currentUserProvider();
}
QObject *AppRegistry::userDisplayNameObject() {
    return userDisplayNameProvider();
}
QObject *AppRegistry::crossInstallBannerObject() {
    return shouldShowCrossInstallBannerProvider();
}
QObject *AppRegistry::sidebarCollapsedObject() {
    return sidebarCollapsedProvider();
}
QObject *AppRegistry::selectedWallpaperObject() {
    return selectedWallpaperProvider();
}
QObject *AppRegistry::videoBgEnabledObject() {
    return videoBgEnabledProvider();
}
QObject *AppRegistry::videoBgOverlayDarkObject() {
    return videoBgOverlayDarkProvider();
}
QObject *AppRegistry::videoBgOverlayLightObject() {
    return videoBgOverlayLightProvider();
}

} // namespace pelto::di
