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
#include "core/goal/AdaptiveGoalUpdater.h"
#include "core/goal/DailyGoalMinutes.h"
#include "core/goal/DailyStreak.h"
#include "core/goal/ReportSessions.h"
#include "core/goal/TodayDeepWorkSeconds.h"
#include "core/platform/Clock.h"
#include "core/platform/FirstFrame.h"
#include "core/platform/Preferences.h"
#include "core/platform/network/ConnectivityMonitor.h"
#include "core/routing/AppRouter.h"
#include "core/services/AppIndexService.h"
#include "core/services/classification/AppClassificationService.h"
#include "core/services/device/DeviceService.h"
#include "core/services/device/SystemMachineInfo.h"
#include "core/services/digest/DailyDigestBootstrap.h"
#include "core/services/digest/DailyDigestService.h"
#include "core/services/digest/DigestUploader.h"
#include "core/services/greeting/GreetingService.h"
#include "core/services/offline/OfflineQueue.h"
#include "core/services/supabase/SupabaseService.h"
#include "core/services/tracking/TrackingService.h"
#include "core/wallpaper/WallpaperPlayerFactory.h"
#include "data/datasources/agent/AgentBootstrap.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "data/datasources/platform/OverlayPlatform.h"
#include "data/datasources/platform/TrackingPlatform.h"
#include "data/repositories/FocusScoreRepositoryImpl.h"
#include "data/repositories/TrackingRepositoryImpl.h"
#include "domain/usecases/CalculateFocusScore.h"
#include "domain/usecases/DetectDistraction.h"
#include "features/auth/AuthController.h"
#include "features/deep_session/DeepSessionController.h"
#include "features/onboarding/OnboardingController.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace pelto::di {

namespace {

using namespace std::chrono_literals;

// How long the start-up jobs wait for a shown window's first frame before they start anyway.
constexpr auto kStartupJobsFrameWait = 3s;

// The registry QML's `Registry` singleton hands out.
QPointer<AppRegistry> qmlInstance;

platform::Preferences *requirePreferences(platform::Preferences *preferences) {
    if (!preferences)
        throw std::logic_error("Override sharedPreferencesProvider in main");
    return preferences;
}

backend::BackendClient *requireBackendClient(backend::BackendClient *client) {
    if (!client)
        throw std::invalid_argument("The registry needs a backend client");
    return client;
}

} // namespace

AppRegistry::AppRegistry(Host *host, platform::Clock *clock, platform::Preferences *preferences,
                         backend::BackendClient *backendClient, Options options, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_clock(clock)
    , m_preferences(requirePreferences(preferences))
    , m_backendClient(requireBackendClient(backendClient))
    , m_options(std::move(options)) {}

// Members go in reverse order of declaration, so every value dies before what it was built from.
// The tracking service and the session controller, which reach each other, stop first; the
// tracking repository is disposed explicitly: it holds a subscription to the bridge.
AppRegistry::~AppRegistry() {
    // The router follows these two; nothing may rebuild it while the members go.
    if (m_currentUser)
        m_currentUser->disconnect(this);
    if (m_onboardingController)
        m_onboardingController->disconnect(this);
    if (m_dashboardListener)
        m_host->channel(QString::fromLatin1(channels::kMenubarEvents))
            ->removeEventListener(*m_dashboardListener);
    m_router.reset();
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

AppRegistry *AppRegistry::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine) {
    Q_UNUSED(qmlEngine);
    Q_UNUSED(jsEngine);
    AppRegistry *registry = qmlInstance.data();
    // The registry belongs to start-up; an engine must never delete it.
    if (registry)
        QJSEngine::setObjectOwnership(registry, QJSEngine::CppOwnership);
    return registry;
}

void AppRegistry::setQmlInstance(AppRegistry *registry) {
    qmlInstance = registry;
}

db::AppDatabase *AppRegistry::databaseProvider() {
    if (!m_database) {
        m_database = m_options.databasePath.isEmpty()
                         ? std::make_unique<db::AppDatabase>()
                         : std::make_unique<db::AppDatabase>(m_options.databasePath);
        m_database->setClock(m_clock);
        connect(m_database.get(), &db::AppDatabase::damagedFileMovedAside, this,
                [this](const QString &movedTo) {
                    setStorageNote(StorageNote::DatabaseSetAside,
                                   QStringLiteral("Pelto's database was damaged and has been set "
                                                  "aside as %1. Activity recorded before now no "
                                                  "longer shows.")
                                       .arg(movedTo));
                });
        connect(m_database.get(), &db::AppDatabase::writeProblemChanged, this,
                &AppRegistry::updateUnsavedNotes);
    }
    return m_database.get();
}

namespace {

// "a", "a and b", "a, b and c".
QString listed(const QStringList &items) {
    if (items.size() < 2)
        return items.join(QString());
    return QStringList(items.begin(), items.end() - 1).join(QStringLiteral(", ")) +
           QStringLiteral(" and ") + items.back();
}

// What the user calls the rows of the tables whose writes wait.
QString keptKinds(const QStringList &tables) {
    QStringList kinds;
    for (const QString &table : tables) {
        if (table == db::AppDatabase::deepSessionRecords().name())
            kinds << QStringLiteral("deep-work sessions");
        else if (table == db::AppDatabase::pendingSyncOperations().name())
            kinds << QStringLiteral("changes for your account");
    }
    if (kinds.isEmpty())
        kinds << QStringLiteral("deep-work sessions");
    QString text = listed(kinds);
    text[0] = text[0].toUpper();
    return text;
}

} // namespace

state::SettableText *AppRegistry::storageNoticeProvider() {
    if (!m_storageNotice) {
        m_storageNotice = std::make_unique<state::SettableText>(QString());
        if (const auto recovery = m_preferences->recovery()) {
            if (recovery->movedTo.isEmpty())
                setStorageNote(StorageNote::PreferencesSetAside,
                               QStringLiteral("Pelto could not read its preferences file %1 and "
                                              "left it as it is; changes made now are not saved.")
                                   .arg(m_preferences->path()));
            else
                setStorageNote(StorageNote::PreferencesSetAside,
                               QStringLiteral("Pelto could not read its preferences file. It was "
                                              "kept as %1; %2 You may need to sign in again.")
                                   .arg(recovery->movedTo,
                                        recovery->keptEntries > 0
                                            ? QStringLiteral("the settings that could still be "
                                                             "read were kept.")
                                            : QStringLiteral("settings start from their "
                                                             "defaults.")));
        }
        connect(m_preferences, &platform::Preferences::writeProblemChanged, this,
                &AppRegistry::updateUnsavedNotes);
        // The view closing the notice clears its value: what it said is not said again.
        connect(m_storageNotice.get(), &state::SettableText::changed, this, [this] {
            if (m_storageNotice->value() == m_composedNotice)
                return;
            for (auto &[note, shown] : m_storageNotes)
                shown.dismissed = true;
            composeStorageNotice();
        });
        updateUnsavedNotes();
        composeStorageNotice();
    }
    return m_storageNotice.get();
}

void AppRegistry::updateUnsavedNotes() {
    QString preferences;
    if (const std::optional<QString> problem = m_preferences->writeProblem())
        preferences = QStringLiteral("Pelto cannot save its preferences file %1 (%2). Changes "
                                     "made now, signing out included, hold while Pelto runs and "
                                     "are saved once the file can be written; if Pelto quits "
                                     "first, they are lost.")
                          .arg(m_preferences->path(), *problem);
    setStorageNote(StorageNote::PreferencesUnsaved, preferences);
    QString database;
    if (m_database && m_database->writeProblem()) {
        const db::AppDatabase::WriteProblem &problem = *m_database->writeProblem();
        database = QStringLiteral("Pelto cannot save to its database %1%2. %3 recorded now wait "
                                  "in memory and are saved once it can be written; if Pelto "
                                  "quits first, they are lost.")
                       .arg(m_database->filePath(),
                            problem.reason.isEmpty() ? QString()
                                                     : QStringLiteral(" (%1)").arg(problem.reason),
                            keptKinds(problem.waitingTables));
    }
    setStorageNote(StorageNote::DatabaseUnsaved, database);
}

void AppRegistry::setStorageNote(StorageNote note, const QString &text) {
    ShownNote &shown = m_storageNotes[note];
    if (shown.text == text)
        return;
    shown.text = text;
    shown.dismissed = false;
    composeStorageNotice();
}

void AppRegistry::composeStorageNotice() {
    if (!m_storageNotice)
        return;
    QStringList said;
    for (const auto &[note, shown] : m_storageNotes) {
        if (!shown.text.isEmpty() && !shown.dismissed)
            said << shown.text;
    }
    // A blank line between the parts, so each reads as its own.
    m_composedNotice = said.join(QStringLiteral("\n\n"));
    m_storageNotice->setValue(m_composedNotice);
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
            m_preferences, std::make_unique<services::SystemMachineInfo>());
    }
    return m_deviceService.get();
}

void AppRegistry::startStartupJobs() {
    deviceInitProvider();
    nativeSidebarChannelProvider();
    appClassificationInitProvider();
    agentBootstrapProvider();
    dailyDigestBootstrapProvider();
    adaptiveGoalUpdaterProvider();
    // Loading the settings schedules the daily reminders of this run.
    settingsControllerProvider();
    // Listens to the phone's events for whoever is signed in, restored or not.
    syncServiceProvider();
}

void AppRegistry::startStartupJobsFor(QObject *root) {
    auto *item = qobject_cast<QQuickItem *>(root);
    if (!item) {
        startStartupJobs();
        return;
    }
    if (item->window()) {
        startStartupJobsAfterFrame(item->window());
        return;
    }
    // A root made before it is placed in its window (the host's view) gets there within the
    // same call; one still in no window by the next pass of the event loop starts them at once.
    auto placed = std::make_shared<QMetaObject::Connection>();
    *placed = connect(item, &QQuickItem::windowChanged, this, [this, placed](QQuickWindow *window) {
        if (!window)
            return;
        disconnect(*placed);
        startStartupJobsAfterFrame(window);
    });
    QTimer::singleShot(0, item, [self = QPointer<AppRegistry>(this), item, placed] {
        if (!self || item->window())
            return;
        disconnect(*placed);
        self->startStartupJobs();
    });
}

void AppRegistry::startStartupJobsAfterFrame(QQuickWindow *window) {
    if (!window || !window->isVisible()) {
        startStartupJobs();
        return;
    }
    // Every job is built once, so a second start would start nothing.
    platform::afterFirstFrame(
        window, this, [this] { startStartupJobs(); }, kStartupJobsFrameWait);
}

} // namespace pelto::di
