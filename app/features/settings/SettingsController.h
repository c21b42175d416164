#pragma once

#include "core/services/sync/PulledSettingsSink.h"
#include "domain/entities/SettingsState.h"

#include <pelto/Host.h>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace pelto::platform {
class Clock;
class Preferences;
} // namespace pelto::platform
namespace pelto::data {
class SettingsPlatform;
}
namespace pelto::db {
class ActivityDao;
class AppDatabase;
class FocusScoreDao;
class SessionDao;
} // namespace pelto::db
namespace pelto::services {
class NotificationService;
}
namespace pelto::supabase {
class SupabaseService;
}
namespace pelto::state {
class SettableText;
}
namespace pelto::sync {
class SyncService;
}

namespace pelto::settings {

// Owns the user's preferences (SettingsState): loads them from the preferences store when it is
// built, applies each change in a fixed order (state, stored preference, notification schedule or
// login item, cloud push), writes the JSON export of the local data into a file the user picks,
// and carries out "Delete All Data". Lives for the run on the UI thread; read by the settings
// page, the tracking engine (the nudge cooldown) and the settings sync.
class SettingsController : public QObject, public sync::PulledSettingsSink {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings controller comes from the registry.")
    Q_PROPERTY(pelto::domain::SettingsState state READ state NOTIFY stateChanged)
public:
    struct Dependencies {
        // Required.
        platform::Preferences *preferences = nullptr;
        platform::Clock *clock = nullptr;
        // The settings channel's host (save panel, login item); none makes both calls fail.
        Host *host = nullptr;
        // None: nothing is scheduled and permission counts as not granted.
        services::NotificationService *notifications = nullptr;
        // None: "Delete All Data" has no account step.
        supabase::SupabaseService *supabase = nullptr;
        // Read at each push; a throw (or none) becomes the state's syncError.
        std::function<sync::SyncService *()> syncService = {};
        // The export's sources; without them the export fails.
        db::ActivityDao *activityDao = nullptr;
        db::SessionDao *sessionDao = nullptr;
        db::FocusScoreDao *focusScoreDao = nullptr;
        // Its stored backend writes of the deleted user are dropped after "Delete All Data".
        db::AppDatabase *database = nullptr;
        // The wallpaper choice the page shows and the sync pulls.
        state::SettableText *selectedWallpaper = nullptr;
        // Called after the display name changed, so the shown profile is read again.
        std::function<void()> profileChanged = {};
    };

    // Preference keys and their defaults live in SettingsState; these are the keys.
    static constexpr auto kLaunchAtLoginKey = "launch_at_login";
    static constexpr auto kShowMenuBarKey = "show_menu_bar";
    static constexpr auto kNudgeSensitivityKey = "nudge_sensitivity";
    static constexpr auto kNudgeCooldownKey = "nudge_cooldown";
    static constexpr auto kNotifySessionCompleteKey = "notify_session_complete";
    static constexpr auto kNotifyDailySummaryKey = "notify_daily_summary";
    static constexpr auto kNotifyStreakRemindersKey = "notify_streak_reminders";
    static constexpr auto kThemeModeKey = "theme_mode";
    static constexpr auto kSelectedWallpaperKey = "selected_wallpaper";
    static constexpr auto kUserNameKey = "user_name";
    static constexpr auto kSyncErrorPrefix = "Settings failed to sync: ";

    explicit SettingsController(Dependencies dependencies, QObject *parent = nullptr);
    ~SettingsController() override;

    const domain::SettingsState &state() const { return m_state; }
    domain::SettingsState currentSettings() const override { return m_state; }
    // Each pulled value through its setter, in the columns' order, as if the user had set it.
    void applyPulledSettings(const sync::PulledSettings &settings) override;

    Q_INVOKABLE void setLaunchAtLogin(bool enabled);
    // Brings the desktop's login item in line with the switch as it stands (on by default), for
    // the moment the App is first set up: until then nothing is registered.
    void registerLoginItem();
    Q_INVOKABLE void setNudgeSensitivity(int sensitivity);
    Q_INVOKABLE void setNudgeCooldown(int seconds);
    Q_INVOKABLE void setNotifySessionComplete(bool enabled);
    Q_INVOKABLE void setThemeMode(int mode);
    // Turning one on first waits for the notification permission request (its answer does not
    // matter); the returned task completes when every step has been started.
    QCoro::Task<void> setNotifyDailySummaryAsync(bool enabled);
    QCoro::Task<void> setNotifyStreakRemindersAsync(bool enabled);
    // The same, for views, without waiting.
    Q_INVOKABLE void setNotifyDailySummary(bool enabled);
    Q_INVOKABLE void setNotifyStreakReminders(bool enabled);

    // The wallpaper tile's click: selects the wallpaper, stores it and pushes the settings.
    Q_INVOKABLE void selectWallpaper(const QString &key);

    // Writes the export into the file chosen in the save panel: the path, or none when the
    // user cancelled; a failing query or write throws.
    QCoro::Task<std::optional<QString>> exportDataAsync();
    // For views: ends in exportFinished, exportCancelled or exportFailed.
    Q_INVOKABLE void exportData();
    // The proposed file name for an export made at the local time `now`.
    static QString exportFileName(const QDateTime &now);

    // Deletes the account (when signed in), clears the preferences and resets the state. True
    // when done; false when the account deletion failed, in which case nothing else changes.
    QCoro::Task<bool> deleteAllDataAsync();
    // For views: ends in dataDeleted (then reset onboarding) or deleteFailed.
    Q_INVOKABLE void deleteAllData();

    // The sign-out dialog's action: signs out without waiting and stops the settings sync.
    Q_INVOKABLE void signOut();

    // The edit-name dialog's "Save": stores the trimmed name, updates the profile (failures
    // ignored) and has the profile read again; an empty name changes nothing. Ends in
    // displayNameSaved either way.
    Q_INVOKABLE void saveDisplayName(const QString &name);
    QCoro::Task<void> saveDisplayNameAsync(QString name);

signals:
    void stateChanged();
    void exportFinished(const QString &path);
    void exportCancelled();
    // The page shows "Export failed: " followed by `error`.
    void exportFailed(const QString &error);
    // The login item could not be written: the switch shows the value the desktop kept, and
    // `message` says so.
    void launchAtLoginFailed(const QString &message);
    void dataDeleted();
    // The account could not be deleted; the session and all data stay. `message` says so.
    void deleteFailed(const QString &message);
    void displayNameSaved();

private:
    void load();
    void publish(domain::SettingsState next);
    void syncToCloud();
    QCoro::Task<void> applyLaunchAtLogin(bool enabled, quint64 generation);
    QCoro::Task<void> setNotificationSwitch(bool daily, bool enabled);
    void reschedule();
    QCoro::Task<void> runExport();
    QCoro::Task<void> runDelete();
    QCoro::Task<void> dropQueuedWrites(QString userId);

    Dependencies m_deps;
    std::unique_ptr<data::SettingsPlatform> m_platform;
    domain::SettingsState m_state;
    quint64 m_launchAtLoginGeneration = 0;
    quint64 m_dailySwitchGeneration = 0;
    quint64 m_streakSwitchGeneration = 0;
};

} // namespace pelto::settings
