#pragma once

// The App's object graph as QML sees it: every service made once, on first use, and the
// factories of the per-screen controllers. Over 400 lines because it declares the whole graph
// in one place (one accessor per service, most a line or two); the definitions are spread over
// the AppRegistry*.cpp files by feature.

#include "core/state/SettableBool.h"
#include "core/state/SettableDouble.h"
#include "core/state/SettableText.h"

#include <pelto/Host.h>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQmlIntegration>

#include <functional>

class QJSEngine;
class QQmlEngine;
class QQuickWindow;
#include <map>
#include <memory>
#include <optional>

namespace pelto::auth {
class AuthController;
}
namespace pelto::dashboard {
class DashboardController;
}
namespace pelto::deep_session {
class DeepSessionController;
}
namespace pelto::onboarding {
class OnboardingController;
}
namespace pelto::report {
class ReportController;
}
namespace pelto::routing {
class AppRouter;
}
namespace pelto::tracking {
class TrackingService;
}
namespace pelto::db {
class ActivityDao;
class AppCategoryDao;
class AppDatabase;
class DeepSessionDao;
class FocusScoreDao;
class SessionDao;
} // namespace pelto::db
namespace pelto::backend {
class BackendClient;
}
namespace pelto::data {
class AgentBootstrap;
class AgentBridgeService;
class FocusScoreRepositoryImpl;
class TrackingRepositoryImpl;
class OverlayPlatform;
class TrackingPlatform;
} // namespace pelto::data
namespace pelto::domain {
class CalculateFocusScore;
class DetectDistraction;
} // namespace pelto::domain
namespace pelto::goal {
class AdaptiveGoalUpdater;
class DailyGoalMinutes;
class DailyStreak;
class ReportSessions;
class TodayDeepWorkSeconds;
} // namespace pelto::goal
namespace pelto::wallpaper {
class WallpaperPlayer;
class WallpaperPlayerFactory;
} // namespace pelto::wallpaper
namespace pelto::offline {
class OfflineQueue;
}
namespace pelto::platform {
class Clock;
class ConnectivityMonitor;
class Preferences;
} // namespace pelto::platform
namespace pelto::services {
class AppClassificationService;
class AppIndexService;
class AvatarService;
class DailyDigestBootstrap;
class DailyDigestService;
class DeviceService;
class DigestUploader;
class GreetingService;
class NotificationService;
} // namespace pelto::services
namespace pelto::supabase {
class SupabaseService;
}
namespace pelto::updater {
class UpdateController;
}
namespace pelto::settings {
class SettingsController;
class SettingsPageController;
} // namespace pelto::settings
namespace pelto::sync {
class SyncService;
}
namespace pelto::home {
class GoalPickerController;
class HomeController;
class PhoneBannerController;
} // namespace pelto::home
namespace pelto::presets {
class PresetsStripController;
}
namespace pelto::session_setup {
class SessionSetupModel;
}

namespace pelto::di {

class AuthStateValue;
class CrossInstallBanner;
class CurrentUser;
class LinkedDevices;
class StartupJob;
class UserDisplayName;
class UserProfile;

// What the registry builds its values over, besides the host, the clock, the preferences store
// and the backend client. Everything has a working default.
struct AppRegistryOptions {
    // Empty: the default pelto.db.
    QString databasePath = {};
    // Opens sign-in pages in the browser. Default: the desktop's URL handler.
    std::function<void(const QUrl &)> openUrl = {};
    // Default: ConnectivityMonitor::createSystem().
    std::function<std::unique_ptr<platform::ConnectivityMonitor>()> connectivityMonitor = {};
    // Default: the agent bridge with its own defaults.
    std::function<std::unique_ptr<data::AgentBridgeService>()> agentBridge = {};
    // Makes the video backgrounds' players. Default:
    // wallpaper::WallpaperPlayerFactory::fromEnvironment (QtMultimedia, or the preview stills).
    std::function<std::unique_ptr<wallpaper::WallpaperPlayer>(QString assetPath)> wallpaperPlayer =
        {};
    // The daily notifications the settings schedule. Default: NotificationService::instance().
    services::NotificationService *notifications = nullptr;
};

// The App's shared objects, one lazily built member per provider, named after it: built at the
// first read and kept for the run. Derived values are QObjects with a change signal, so a
// watcher follows them. Everything a value can need from start-up (the preferences store, the
// backend client) is given to the constructor, so no read, from QML or C++, can fail for want
// of it. Owns everything it builds; UI thread. QML reaches it as the singleton `Registry` of the
// Pelto module, whose properties are the providers the views read.
class AppRegistry : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Registry)
    QML_SINGLETON
    Q_MOC_INCLUDE("core/di/CurrentUser.h")
    Q_MOC_INCLUDE("core/routing/AppRouter.h")
    Q_MOC_INCLUDE("features/auth/AuthController.h")
    Q_MOC_INCLUDE("features/onboarding/OnboardingController.h")
    Q_MOC_INCLUDE("core/di/LinkedDevices.h")
    Q_MOC_INCLUDE("core/di/UserDisplayName.h")
    Q_MOC_INCLUDE("core/di/UserProfile.h")
    Q_MOC_INCLUDE("core/services/avatar/AvatarService.h")
    Q_MOC_INCLUDE("core/services/tracking/TrackingService.h")
    Q_MOC_INCLUDE("features/deep_session/DeepSessionController.h")
    Q_MOC_INCLUDE("core/goal/DailyGoalMinutes.h")
    Q_MOC_INCLUDE("core/goal/DailyStreak.h")
    Q_MOC_INCLUDE("core/goal/ReportSessions.h")
    Q_MOC_INCLUDE("core/goal/TodayDeepWorkSeconds.h")
    Q_MOC_INCLUDE("features/report/ReportController.h")
    Q_MOC_INCLUDE("core/wallpaper/WallpaperPlayerFactory.h")
    Q_MOC_INCLUDE("features/updater/UpdateController.h")
    Q_MOC_INCLUDE("features/home/HomeController.h")
    Q_MOC_INCLUDE("features/home/GoalPickerController.h")
    Q_MOC_INCLUDE("features/home/PhoneBannerController.h")
    Q_MOC_INCLUDE("features/presets/PresetsStripController.h")
    Q_MOC_INCLUDE("features/session_setup/SessionSetupModel.h")
    Q_MOC_INCLUDE("features/settings/SettingsController.h")
    Q_MOC_INCLUDE("features/dashboard/DashboardController.h")
    Q_MOC_INCLUDE("features/settings/SettingsPageController.h")
    Q_PROPERTY(pelto::di::CurrentUser *currentUser READ currentUserProvider CONSTANT)
    Q_PROPERTY(pelto::di::UserProfile *userProfile READ userProfileProvider CONSTANT)
    Q_PROPERTY(pelto::di::UserDisplayName *userDisplayName READ userDisplayNameProvider CONSTANT)
    Q_PROPERTY(pelto::di::LinkedDevices *linkedDevices READ linkedDevicesProvider CONSTANT)
    Q_PROPERTY(pelto::di::CrossInstallBanner *shouldShowCrossInstallBanner READ
                   shouldShowCrossInstallBannerProvider CONSTANT)
    Q_PROPERTY(pelto::state::SettableBool *sidebarCollapsed READ sidebarCollapsedProvider CONSTANT)
    Q_PROPERTY(
        pelto::state::SettableText *selectedWallpaper READ selectedWallpaperProvider CONSTANT)
    Q_PROPERTY(pelto::state::SettableBool *videoBgEnabled READ videoBgEnabledProvider CONSTANT)
    Q_PROPERTY(
        pelto::state::SettableDouble *videoBgOverlayDark READ videoBgOverlayDarkProvider CONSTANT)
    Q_PROPERTY(
        pelto::state::SettableDouble *videoBgOverlayLight READ videoBgOverlayLightProvider CONSTANT)
    Q_PROPERTY(QString appVersion READ appVersionProvider CONSTANT)
    Q_PROPERTY(pelto::services::AvatarService *avatarService READ avatarServiceProvider CONSTANT)
    Q_PROPERTY(pelto::wallpaper::WallpaperPlayerFactory *wallpaperPlayerFactory READ
                   wallpaperPlayerFactoryProvider CONSTANT)
    Q_PROPERTY(pelto::state::SettableBool *userAway READ userAwayProvider CONSTANT)
    Q_PROPERTY(
        pelto::goal::DailyGoalMinutes *dailyGoalMinutes READ dailyGoalMinutesProvider CONSTANT)
    Q_PROPERTY(pelto::goal::DailyStreak *dailyStreak READ dailyStreakProvider CONSTANT)
    Q_PROPERTY(pelto::goal::TodayDeepWorkSeconds *todayDeepWorkSeconds READ
                   todayDeepWorkSecondsProvider CONSTANT)
    Q_PROPERTY(pelto::goal::ReportSessions *reportSessions READ reportSessionsProvider CONSTANT)
    Q_PROPERTY(
        pelto::tracking::TrackingService *trackingService READ trackingServiceProvider CONSTANT)
    Q_PROPERTY(pelto::deep_session::DeepSessionController *deepSessionController READ
                   deepSessionControllerProvider CONSTANT)
    Q_PROPERTY(pelto::routing::AppRouter *router READ appRouterProvider CONSTANT)
    Q_PROPERTY(pelto::auth::AuthController *authController READ authControllerProvider CONSTANT)
    Q_PROPERTY(pelto::onboarding::OnboardingController *onboardingController READ
                   onboardingControllerProvider CONSTANT)
    Q_PROPERTY(
        pelto::updater::UpdateController *updateController READ updateControllerProvider CONSTANT)
    Q_PROPERTY(pelto::home::HomeController *homeController READ homeControllerProvider CONSTANT)
    Q_PROPERTY(pelto::settings::SettingsController *settingsController READ
                   settingsControllerProvider CONSTANT)
    Q_PROPERTY(pelto::dashboard::DashboardController *dashboardController READ
                   dashboardControllerProvider CONSTANT)
    Q_PROPERTY(pelto::state::SettableText *storageNotice READ storageNoticeProvider CONSTANT)
public:
    using Options = AppRegistryOptions;

    // Every pointer must outlive the registry. Throws std::logic_error("Override
    // sharedPreferencesProvider in main") without a preferences store, and std::invalid_argument
    // without a backend client.
    AppRegistry(Host *host, platform::Clock *clock, platform::Preferences *preferences,
                backend::BackendClient *backendClient, Options options = {},
                QObject *parent = nullptr);
    ~AppRegistry() override;

    // The QML singleton's factory: hands out the registry given to setQmlInstance(), owned by
    // C++; null (and a QML error at the first read) before that.
    static AppRegistry *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
    // Called by start-up (and the QML test set-up) before any QML file reads `Registry`.
    static void setQmlInstance(AppRegistry *registry);

    platform::Preferences *sharedPreferencesProvider() const { return m_preferences; }

    // Opens the file at its first statement; a damaged file is set aside then and said in
    // storageNoticeProvider.
    db::AppDatabase *databaseProvider();
    // What the window says about the App's files (empty: nothing to say): once, that a damaged
    // preferences file or database was set aside; and for as long as it lasts, that the
    // preferences file or the database cannot be written, where it is, and what is kept until it
    // can be. The view clears the value when the user closes it; a problem that changes or comes
    // back after it was mended is said again.
    state::SettableText *storageNoticeProvider();
    db::ActivityDao *activityDaoProvider();
    db::SessionDao *sessionDaoProvider();
    db::FocusScoreDao *focusScoreDaoProvider();
    db::DeepSessionDao *deepSessionDaoProvider();
    db::AppCategoryDao *appCategoryDaoProvider();
    data::FocusScoreRepositoryImpl *focusScoreRepositoryProvider();
    domain::CalculateFocusScore *calculateFocusScoreProvider();
    domain::DetectDistraction *detectDistractionProvider();

    data::TrackingPlatform *trackingPlatformProvider();
    // Building it installs the overlay channel's handler.
    data::OverlayPlatform *overlayPlatformProvider();
    services::AppIndexService *appIndexServiceProvider();

    services::DeviceService *deviceServiceProvider();

    goal::DailyGoalMinutes *dailyGoalMinutesProvider();
    goal::DailyStreak *dailyStreakProvider();
    goal::TodayDeepWorkSeconds *todayDeepWorkSecondsProvider();
    goal::ReportSessions *reportSessionsProvider();
    // The weekly goal check, started at its first read.
    goal::AdaptiveGoalUpdater *adaptiveGoalUpdaterProvider();

    services::DailyDigestService *dailyDigestServiceProvider();
    // The digest start-up job, started at its first read; uploads through the offline queue.
    services::DailyDigestBootstrap *dailyDigestBootstrapProvider();

    // --- Account and backend ---------------------------------------------------------------------

    supabase::SupabaseService *supabaseServiceProvider();
    AuthStateValue *authStateProvider();
    CurrentUser *currentUserProvider();
    UserProfile *userProfileProvider();
    UserDisplayName *userDisplayNameProvider();
    LinkedDevices *linkedDevicesProvider();
    CrossInstallBanner *shouldShowCrossInstallBannerProvider();
    // Registers this computer among the signed-in user's devices, again at every change of the
    // user; never fails.
    StartupJob *deviceInitProvider();
    // Built with its connectivity monitor, and already replaying stored writes on every link.
    offline::OfflineQueue *offlineQueueProvider();

    // --- Agent, tracking and classification ------------------------------------------------------

    data::AgentBridgeService *agentBridgeServiceProvider();
    // Agent health and the start-up copy of its waiting events, started at the first read.
    StartupJob *agentBootstrapProvider();
    // None without a tracking platform; disposed with the registry.
    data::TrackingRepositoryImpl *trackingRepositoryProvider();
    // None without an app index, or when building it fails.
    services::AppClassificationService *appClassificationServiceProvider();
    // Classifies the installed applications once a user is signed in; runs again when the user
    // changes (the service itself classifies once per run).
    StartupJob *appClassificationInitProvider();

    // --- Live tracking, sessions and greetings ---------------------------------------------------

    // The live tracking engine; building it installs the overlay's answer handler.
    tracking::TrackingService *trackingServiceProvider();
    // The deep-work session; building it starts listening to the menu bar's actions.
    deep_session::DeepSessionController *deepSessionControllerProvider();
    services::GreetingService *greetingServiceProvider();

    // --- Daily report ----------------------------------------------------------------------------

    // A new report controller for one shown report screen, owned by `owner` (the screen), so it
    // goes with it; today is selected at first.
    Q_INVOKABLE pelto::report::ReportController *createReportController(QObject *owner);
    // The greeting line above the report's title; the same line until the situation changes.
    Q_INVOKABLE QString journeyGreeting();

    // --- Frame settings --------------------------------------------------------------------------

    state::SettableBool *sidebarCollapsedProvider();
    // Building it installs the handler of the sidebar channel: "toggle" flips
    // sidebarCollapsedProvider; other methods are ignored.
    void nativeSidebarChannelProvider();
    QString appVersionProvider() const;
    state::SettableText *selectedWallpaperProvider();
    state::SettableBool *videoBgEnabledProvider();
    state::SettableDouble *videoBgOverlayDarkProvider();
    state::SettableDouble *videoBgOverlayLightProvider();
    // The user pictures' fetcher and store, over the preferences store.
    services::AvatarService *avatarServiceProvider();
    wallpaper::WallpaperPlayerFactory *wallpaperPlayerFactoryProvider();
    // Whether the agent last reported the user idle (until any other event of theirs).
    state::SettableBool *userAwayProvider();

    // --- Navigation, sign-in and onboarding ------------------------------------------------------

    // The one router; rebuilt (back to its initial location) at every replacement of the
    // onboarding state and every real change of the signed-in user.
    routing::AppRouter *appRouterProvider();
    // Sign-in, password reset and the pairing code; lives for the run.
    auth::AuthController *authControllerProvider();
    // Loads the stored completion at its first read.
    onboarding::OnboardingController *onboardingControllerProvider();

    // --- Updates and the home page --------------------------------------------------------------

    // Building it installs the updater channel's handler.
    updater::UpdateController *updateControllerProvider();
    // Building it starts live tracking (without waiting): the home page's first read.
    home::HomeController *homeControllerProvider();
    // The home page's greeting line (cached per situation by the greeting service).
    Q_INVOKABLE QString homeGreeting();
    // The home page's phone banner and goal picker, owned by `owner` (the view that shows them).
    Q_INVOKABLE pelto::home::PhoneBannerController *createPhoneBanner(QObject *owner);
    Q_INVOKABLE pelto::home::GoalPickerController *createGoalPicker(QObject *owner);
    // Opens the phone app's web page in the default browser.
    Q_INVOKABLE void openPhoneAppPage();
    // The home page's presets strip, owned by `owner`; it asks the app index for the icon
    // folder at once.
    Q_INVOKABLE pelto::presets::PresetsStripController *createPresetsStrip(QObject *owner);
    // The model of one opening of the session set-up dialog (the preset editor with
    // `presetMode`), owned by `owner`; it starts fetching the application lists at once.
    Q_INVOKABLE pelto::session_setup::SessionSetupModel *createSessionSetup(bool presetMode,
                                                                            QObject *owner);

    // --- Settings
    // ---------------------------------------------------------------------------------

    // Loads the stored preferences when built; lives for the run.
    settings::SettingsController *settingsControllerProvider();
    // The settings mirror and the device-event listener; lives for the run.
    sync::SyncService *syncServiceProvider();
    // The settings page's greeting line.
    Q_INVOKABLE QString settingsGreeting();
    // The settings page's messages and device wording, owned by `owner` (the page).
    Q_INVOKABLE pelto::settings::SettingsPageController *createSettingsPage(QObject *owner);

    // --- Dashboard -------------------------------------------------------------------------------

    // The "Focus Report" figures; built (and its first load started) at the first read.
    dashboard::DashboardController *dashboardControllerProvider();

    // Builds the jobs that start-up keeps alive for the run: device registration, the sidebar
    // channel, classification, the agent bootstrap, the daily digest and the weekly goal check.
    Q_INVOKABLE void startStartupJobs();
    // The same for the root view `root` (a QQuickItem), once its window has drawn the first
    // frame: none of the jobs shows on it, and building them holds the UI thread (the installed
    // applications read from disk, the first requests) while the window waits for its first
    // picture. A root in no window, or in one that is not shown, starts them at once; one whose
    // window stays undrawn (minimised at start), after a few seconds.
    Q_INVOKABLE void startStartupJobsFor(QObject *root);

private:
    void startStartupJobsAfterFrame(QQuickWindow *window);
    QCoro::Task<HostReply> onSidebarCall(QString method, Value arguments);
    QCoro::Task<void> registerDevice();
    QCoro::Task<void> initializeClassification();
    QCoro::Task<void> bootstrapAgent();
    QCoro::Task<std::optional<QString>> classificationAccessToken();
    void rebuildRouter();
    // The parts of the storage notice, in the order they are said.
    enum class StorageNote {
        PreferencesSetAside,
        DatabaseSetAside,
        PreferencesUnsaved,
        DatabaseUnsaved
    };
    void setStorageNote(StorageNote note, const QString &text);
    void updateUnsavedNotes();
    void composeStorageNotice();
    void rebuildRouterForUser();

    Host *m_host;
    QPointer<platform::Clock> m_clock;
    platform::Preferences *m_preferences;
    backend::BackendClient *m_backendClient;
    Options m_options;

    std::unique_ptr<db::AppDatabase> m_database;
    std::unique_ptr<state::SettableText> m_storageNotice;
    struct ShownNote {
        QString text;
        bool dismissed = false;
    };
    std::map<StorageNote, ShownNote> m_storageNotes;
    QString m_composedNotice;
    std::unique_ptr<db::ActivityDao> m_activityDao;
    std::unique_ptr<db::SessionDao> m_sessionDao;
    std::unique_ptr<db::FocusScoreDao> m_focusScoreDao;
    std::unique_ptr<db::DeepSessionDao> m_deepSessionDao;
    std::unique_ptr<db::AppCategoryDao> m_appCategoryDao;
    std::unique_ptr<data::FocusScoreRepositoryImpl> m_focusScoreRepository;
    std::unique_ptr<domain::CalculateFocusScore> m_calculateFocusScore;
    std::unique_ptr<domain::DetectDistraction> m_detectDistraction;
    std::unique_ptr<data::TrackingPlatform> m_trackingPlatform;
    std::unique_ptr<data::OverlayPlatform> m_overlayPlatform;
    std::unique_ptr<services::AppIndexService> m_appIndexService;
    std::unique_ptr<services::DeviceService> m_deviceService;
    std::unique_ptr<state::SettableBool> m_sidebarCollapsed;
    bool m_sidebarChannelInstalled = false;
    std::unique_ptr<goal::DailyGoalMinutes> m_dailyGoalMinutes;
    std::unique_ptr<goal::DailyStreak> m_dailyStreak;
    std::unique_ptr<goal::TodayDeepWorkSeconds> m_todayDeepWorkSeconds;
    std::unique_ptr<goal::ReportSessions> m_reportSessions;
    std::unique_ptr<goal::AdaptiveGoalUpdater> m_adaptiveGoalUpdater;
    std::unique_ptr<services::DailyDigestService> m_dailyDigestService;

    std::unique_ptr<supabase::SupabaseService> m_supabase;
    std::unique_ptr<AuthStateValue> m_authState;
    std::unique_ptr<CurrentUser> m_currentUser;
    std::unique_ptr<UserProfile> m_userProfile;
    std::unique_ptr<UserDisplayName> m_userDisplayName;
    std::unique_ptr<LinkedDevices> m_linkedDevices;
    std::unique_ptr<CrossInstallBanner> m_crossInstallBanner;
    std::unique_ptr<StartupJob> m_deviceInit;
    std::unique_ptr<platform::ConnectivityMonitor> m_connectivityMonitor;
    std::unique_ptr<offline::OfflineQueue> m_offlineQueue;
    std::unique_ptr<services::DigestUploader> m_digestUploader;
    std::unique_ptr<services::DailyDigestBootstrap> m_dailyDigestBootstrap;

    std::unique_ptr<data::AgentBridgeService> m_agentBridge;
    std::unique_ptr<data::AgentBootstrap> m_agentBootstrap;
    std::unique_ptr<StartupJob> m_agentBootstrapJob;
    std::unique_ptr<data::TrackingRepositoryImpl> m_trackingRepository;
    std::unique_ptr<services::AppClassificationService> m_appClassification;
    bool m_appClassificationBuilt = false;
    std::unique_ptr<StartupJob> m_appClassificationInit;

    std::unique_ptr<deep_session::DeepSessionController> m_deepSessionController;
    std::unique_ptr<auth::AuthController> m_authController;
    std::unique_ptr<onboarding::OnboardingController> m_onboardingController;
    std::unique_ptr<routing::AppRouter> m_router;
    // The user the router was last built for (empty while signed out).
    QString m_routerUserId;
    // The popover's "openDashboard": the host raises the window, the router shows the page.
    std::optional<HostChannel::ListenerId> m_dashboardListener;
    std::unique_ptr<tracking::TrackingService> m_trackingService;
    std::unique_ptr<services::GreetingService> m_greetingService;

    std::unique_ptr<state::SettableText> m_selectedWallpaper;
    std::unique_ptr<state::SettableBool> m_videoBgEnabled;
    std::unique_ptr<state::SettableDouble> m_videoBgOverlayDark;
    std::unique_ptr<state::SettableDouble> m_videoBgOverlayLight;
    // A child of the registry, so it needs no complete type here.
    services::AvatarService *m_avatarService = nullptr;
    std::unique_ptr<wallpaper::WallpaperPlayerFactory> m_wallpaperPlayerFactory;
    std::unique_ptr<state::SettableBool> m_userAway;
    // Children of the registry, like the avatar service.
    updater::UpdateController *m_updateController = nullptr;
    home::HomeController *m_homeController = nullptr;
    // Children of the registry too; the sync service is deleted first (declared last).
    settings::SettingsController *m_settingsController = nullptr;
    sync::SyncService *m_syncService = nullptr;
    dashboard::DashboardController *m_dashboardController = nullptr;
};

} // namespace pelto::di
