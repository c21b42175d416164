#pragma once

#include "core/di/SettableBool.h"

#include <pelto/Host.h>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

namespace pelto::db {
class ActivityDao;
class AppCategoryDao;
class AppDatabase;
class DeepSessionDao;
class FocusScoreDao;
class SessionDao;
} // namespace pelto::db
namespace pelto::data {
class FocusScoreRepositoryImpl;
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
namespace pelto::platform {
class Clock;
class Preferences;
} // namespace pelto::platform
namespace pelto::services {
class AppIndexService;
class DailyDigestService;
class DeviceService;
} // namespace pelto::services

namespace pelto::di {

// The App's shared objects, one lazily built member per provider, named after it: built at the
// first read and kept for the run. Derived values are QObjects with a change signal, so a
// watcher follows them. The preferences store comes from start-up through
// overrideSharedPreferences(). Owns everything it builds; UI thread.
class AppRegistry : public QObject {
    Q_OBJECT
public:
    // `host` and `clock` must outlive the registry; `databasePath` empty means the default file.
    AppRegistry(Host *host, platform::Clock *clock, QString databasePath = {},
                QObject *parent = nullptr);
    ~AppRegistry() override;

    void overrideSharedPreferences(platform::Preferences *preferences);
    // Throws std::logic_error("Override sharedPreferencesProvider in main") before the override.
    platform::Preferences *sharedPreferencesProvider();

    db::AppDatabase *databaseProvider();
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

    SettableBool *sidebarCollapsedProvider();
    // Building it installs the handler of the sidebar channel: "toggle" flips
    // sidebarCollapsedProvider; other methods are ignored.
    void nativeSidebarChannelProvider();

    goal::DailyGoalMinutes *dailyGoalMinutesProvider();
    goal::DailyStreak *dailyStreakProvider();
    goal::TodayDeepWorkSeconds *todayDeepWorkSecondsProvider();
    goal::ReportSessions *reportSessionsProvider();
    // The weekly goal check, started at its first read.
    goal::AdaptiveGoalUpdater *adaptiveGoalUpdaterProvider();

    services::DailyDigestService *dailyDigestServiceProvider();

private:
    QCoro::Task<HostReply> onSidebarCall(QString method, Value arguments);

    Host *m_host;
    QPointer<platform::Clock> m_clock;
    QString m_databasePath;
    QPointer<platform::Preferences> m_preferences;

    std::unique_ptr<db::AppDatabase> m_database;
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
    std::unique_ptr<SettableBool> m_sidebarCollapsed;
    bool m_sidebarChannelInstalled = false;
    std::unique_ptr<goal::DailyGoalMinutes> m_dailyGoalMinutes;
    std::unique_ptr<goal::DailyStreak> m_dailyStreak;
    std::unique_ptr<goal::TodayDeepWorkSeconds> m_todayDeepWorkSeconds;
    std::unique_ptr<goal::ReportSessions> m_reportSessions;
    std::unique_ptr<goal::AdaptiveGoalUpdater> m_adaptiveGoalUpdater;
    std::unique_ptr<services::DailyDigestService> m_dailyDigestService;
};

} // namespace pelto::di
