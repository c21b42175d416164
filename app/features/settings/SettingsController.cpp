#include "SettingsController.h"

#include "core/async/DetachedTask.h"
#include "core/database/AppDatabase.h"
#include "core/database/daos/ActivityDao.h"
#include "core/database/daos/FocusScoreDao.h"
#include "core/database/daos/SessionDao.h"
#include "core/platform/Clock.h"
#include "core/platform/LogLine.h"
#include "core/platform/Preferences.h"
#include "core/services/notifications/NotificationService.h"
#include "core/services/offline/OfflineQueue.h"
#include "core/services/supabase/SupabaseService.h"
#include "core/services/sync/SyncService.h"
#include "core/state/SettableText.h"
#include "data/datasources/platform/SettingsPlatform.h"
#include "features/settings/SettingsExport.h"

#include <QDateTime>
#include <QDebug>
#include <QSaveFile>

#include <stdexcept>
#include <string_view>

namespace pelto::settings {

namespace {

// The sync stores a pulled wallpaper choice where this controller reads it.
static_assert(std::string_view(SettingsController::kSelectedWallpaperKey) ==
              sync::SyncService::kSelectedWallpaperKey);

QString key(const char *name) {
    return QString::fromLatin1(name);
}

} // namespace

SettingsController::SettingsController(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_platform(std::make_unique<data::SettingsPlatform>(m_deps.host)) {
    if (!m_deps.preferences)
        throw std::invalid_argument("SettingsController needs the preferences store");
    // The store is in memory once start-up has it, so loading here cannot lose an early change.
    load();
}

SettingsController::~SettingsController() = default;

void SettingsController::load() {
    const platform::Preferences *prefs = m_deps.preferences;
    const domain::SettingsState defaults;
    domain::SettingsState loaded;
    loaded.launchAtLogin = prefs->getBool(key(kLaunchAtLoginKey)).value_or(defaults.launchAtLogin);
    loaded.showMenuBar = prefs->getBool(key(kShowMenuBarKey)).value_or(defaults.showMenuBar);
    loaded.nudgeSensitivity = static_cast<int>(
        prefs->getInt(key(kNudgeSensitivityKey)).value_or(defaults.nudgeSensitivity));
    loaded.nudgeCooldownSeconds = static_cast<int>(
        prefs->getInt(key(kNudgeCooldownKey)).value_or(defaults.nudgeCooldownSeconds));
    loaded.notifySessionComplete =
        prefs->getBool(key(kNotifySessionCompleteKey)).value_or(defaults.notifySessionComplete);
    loaded.notifyDailySummary =
        prefs->getBool(key(kNotifyDailySummaryKey)).value_or(defaults.notifyDailySummary);
    loaded.notifyStreakReminders =
        prefs->getBool(key(kNotifyStreakRemindersKey)).value_or(defaults.notifyStreakReminders);
    loaded.themeMode =
        static_cast<int>(prefs->getInt(key(kThemeModeKey)).value_or(defaults.themeMode));
    publish(loaded);
    reschedule();
}

void SettingsController::publish(domain::SettingsState next) {
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

void SettingsController::reschedule() {
    if (!m_deps.notifications)
        return;
    async::startDetached(
        m_deps.notifications->reschedule(m_state.notifyDailySummary, m_state.notifyStreakReminders),
        QStringLiteral("Ostrel: Failed to reschedule notifications"));
}

void SettingsController::syncToCloud() {
    publish(m_state.copyWith({.clearSyncError = true}));
    std::exception_ptr failure;
    try {
        sync::SyncService *sync = m_deps.syncService ? m_deps.syncService() : nullptr;
        if (!sync)
            throw std::runtime_error("the settings sync is not available");
        sync->pushSettingsToCloud(m_state);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        publish(m_state.copyWith({.syncError = key(kSyncErrorPrefix) + async::errorText(failure)}));
}

void SettingsController::setLaunchAtLogin(bool enabled) {
    publish(m_state.copyWith({.launchAtLogin = enabled}));
    m_deps.preferences->setBool(key(kLaunchAtLoginKey), enabled);
    async::startDetached(applyLaunchAtLogin(enabled, ++m_launchAtLoginGeneration),
                         QStringLiteral("Ostrel: Failed to set launch at login"));
    syncToCloud();
}

void SettingsController::registerLoginItem() {
    async::startDetached(applyLaunchAtLogin(m_state.launchAtLogin, ++m_launchAtLoginGeneration),
                         QStringLiteral("Ostrel: Failed to set launch at login"));
}

QCoro::Task<void> SettingsController::applyLaunchAtLogin(bool enabled, quint64 generation) {
    QPointer<SettingsController> self(this);
    const std::optional<QString> failure = co_await m_platform->writeLaunchAtLogin(enabled);
    if (!self || !failure)
        co_return;
    // A later change owns the switch now; its own write decides.
    if (generation != m_launchAtLoginGeneration)
        co_return;
    // The switch must show what the desktop will do at the next login.
    publish(m_state.copyWith({.launchAtLogin = !enabled}));
    m_deps.preferences->setBool(key(kLaunchAtLoginKey), !enabled);
    emit launchAtLoginFailed(QStringLiteral("Launch at login could not be changed: ") + *failure);
}

void SettingsController::applyPulledSettings(const sync::PulledSettings &settings) {
    if (settings.nudgeSensitivity)
        setNudgeSensitivity(*settings.nudgeSensitivity);
    if (settings.nudgeCooldownSeconds)
        setNudgeCooldown(*settings.nudgeCooldownSeconds);
    if (settings.notifySessionComplete)
        setNotifySessionComplete(*settings.notifySessionComplete);
    if (settings.notifyDailySummary)
        setNotifyDailySummary(*settings.notifyDailySummary);
    if (settings.notifyStreakReminders)
        setNotifyStreakReminders(*settings.notifyStreakReminders);
    if (settings.themeMode)
        setThemeMode(*settings.themeMode);
}

void SettingsController::setNudgeSensitivity(int sensitivity) {
    publish(m_state.copyWith({.nudgeSensitivity = sensitivity}));
    m_deps.preferences->setInt(key(kNudgeSensitivityKey), sensitivity);
    syncToCloud();
}

void SettingsController::setNudgeCooldown(int seconds) {
    publish(m_state.copyWith({.nudgeCooldownSeconds = seconds}));
    m_deps.preferences->setInt(key(kNudgeCooldownKey), seconds);
    syncToCloud();
}

void SettingsController::setNotifySessionComplete(bool enabled) {
    publish(m_state.copyWith({.notifySessionComplete = enabled}));
    m_deps.preferences->setBool(key(kNotifySessionCompleteKey), enabled);
    syncToCloud();
}

void SettingsController::setThemeMode(int mode) {
    publish(m_state.copyWith({.themeMode = mode}));
    m_deps.preferences->setInt(key(kThemeModeKey), mode);
    syncToCloud();
}

QCoro::Task<void> SettingsController::setNotifyDailySummaryAsync(bool enabled) {
    return setNotificationSwitch(true, enabled);
}

QCoro::Task<void> SettingsController::setNotifyStreakRemindersAsync(bool enabled) {
    return setNotificationSwitch(false, enabled);
}

void SettingsController::setNotifyDailySummary(bool enabled) {
    async::startDetached(setNotifyDailySummaryAsync(enabled),
                         QStringLiteral("Ostrel: Failed to set the daily summary"));
}

void SettingsController::setNotifyStreakReminders(bool enabled) {
    async::startDetached(setNotifyStreakRemindersAsync(enabled),
                         QStringLiteral("Ostrel: Failed to set the streak reminders"));
}

QCoro::Task<void> SettingsController::setNotificationSwitch(bool daily, bool enabled) {
    QPointer<SettingsController> self(this);
    quint64 &generation = daily ? m_dailySwitchGeneration : m_streakSwitchGeneration;
    const quint64 mine = ++generation;
    if (enabled && m_deps.notifications) {
        // The answer changes nothing here: a refused or failed request still turns the switch
        // on, and the desktop decides whether the notifications show.
        try {
            co_await m_deps.notifications->requestPermission();
        } catch (...) {
            logLine(QStringLiteral("Ostrel: Notification permission request failed: ") +
                    async::errorText(std::current_exception()));
        }
        if (!self)
            co_return;
        // The switch was changed again while the request ran: the later change wins.
        if (mine != (daily ? m_dailySwitchGeneration : m_streakSwitchGeneration))
            co_return;
    }
    if (daily) {
        publish(m_state.copyWith({.notifyDailySummary = enabled}));
        m_deps.preferences->setBool(key(kNotifyDailySummaryKey), enabled);
    } else {
        publish(m_state.copyWith({.notifyStreakReminders = enabled}));
        m_deps.preferences->setBool(key(kNotifyStreakRemindersKey), enabled);
    }
    reschedule();
    syncToCloud();
}

void SettingsController::selectWallpaper(const QString &wallpaperKey) {
    if (m_deps.selectedWallpaper)
        m_deps.selectedWallpaper->setValue(wallpaperKey);
    m_deps.preferences->setString(key(kSelectedWallpaperKey), wallpaperKey);
    syncToCloud();
}

QString SettingsController::exportFileName(const QDateTime &now) {
    return QStringLiteral("pelto_export_") + now.date().toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".json");
}

QCoro::Task<std::optional<QString>> SettingsController::exportDataAsync() {
    QPointer<SettingsController> self(this);
    if (!m_deps.activityDao || !m_deps.sessionDao || !m_deps.focusScoreDao || !m_deps.clock)
        throw std::runtime_error("the local database is not available");
    const QDateTime now = m_deps.clock->nowLocal();
    const QDateTime start = now.addSecs(-SettingsExport::kPeriodSeconds);
    const std::vector<db::ActivityEventRow> events = co_await m_deps.activityDao->getRecentEvents();
    if (!self)
        co_return std::nullopt;
    const std::vector<db::Session> sessions = co_await m_deps.sessionDao->getSessions(start, now);
    if (!self)
        co_return std::nullopt;
    const std::vector<db::FocusScoreRow> scores =
        co_await m_deps.focusScoreDao->getScores(start, now);
    if (!self)
        co_return std::nullopt;
    const QByteArray text = SettingsExport::document(now, events, sessions, scores, m_state);

    const std::optional<QString> path = co_await m_platform->showSavePanel(exportFileName(now));
    if (!self || !path)
        co_return std::nullopt;
    // Written aside and renamed over the target, so a failure never leaves half a file.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    if (file.write(text) != text.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        throw std::runtime_error(error.toStdString());
    }
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
    co_return *path;
}

void SettingsController::exportData() {
    async::startDetached(runExport(), QStringLiteral("Ostrel: Export failed"));
}

QCoro::Task<void> SettingsController::runExport() {
    QPointer<SettingsController> self(this);
    std::optional<QString> path;
    std::exception_ptr failure;
    try {
        path = co_await exportDataAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const QString error = async::errorText(failure);
        logLine(QStringLiteral("Ostrel: Export failed: ") + error);
        emit exportFailed(error);
    } else if (path) {
        emit exportFinished(*path);
    } else {
        emit exportCancelled();
    }
}

QCoro::Task<bool> SettingsController::deleteAllDataAsync() {
    QPointer<SettingsController> self(this);
    std::optional<QString> user;
    if (m_deps.supabase) {
        user = m_deps.supabase->userId();
        std::exception_ptr failure;
        try {
            co_await m_deps.supabase->deleteAccount();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return false;
        if (failure) {
            // Clearing the store now would drop the session that a retry needs, and leave the
            // account behind on the server while the App claims everything is gone.
            const QString error = async::errorText(failure);
            logLine(QStringLiteral("Ostrel: Failed to delete account: ") + error);
            emit deleteFailed(QStringLiteral("Your account could not be deleted (") + error +
                              QStringLiteral("). Nothing was removed; please try again."));
            co_return false;
        }
    }
    if (user && m_deps.database) {
        // The account's stored writes can never be replayed; left stored they would wait for a
        // user who no longer exists.
        try {
            co_await dropQueuedWrites(*user);
        } catch (...) {
            logLine(QStringLiteral("Ostrel: Failed to drop the deleted account's queued writes: ") +
                    async::errorText(std::current_exception()));
        }
        if (!self)
            co_return false;
    }
    m_deps.preferences->clear();
    publish(domain::SettingsState{});
    // The desktop follows the defaults again: the login item and the daily notifications.
    registerLoginItem();
    reschedule();
    emit dataDeleted();
    co_return true;
}

QCoro::Task<void> SettingsController::dropQueuedWrites(QString userId) {
    const qint64 removed = co_await offline::OfflineQueue::dropForUser(m_deps.database, userId);
    if (removed > 0)
        logLine(QStringLiteral("Ostrel: Dropped ") + QString::number(removed) +
                QStringLiteral(" queued writes of the deleted account"));
}

void SettingsController::deleteAllData() {
    async::startDetached(runDelete(), QStringLiteral("Ostrel: Delete all data failed"));
}

QCoro::Task<void> SettingsController::runDelete() {
    co_await deleteAllDataAsync();
}

void SettingsController::signOut() {
    if (m_deps.supabase)
        async::startDetached(m_deps.supabase->signOut(), QStringLiteral("Ostrel: Sign-out failed"));
    sync::SyncService *sync = m_deps.syncService ? m_deps.syncService() : nullptr;
    if (sync)
        sync->onSignOut();
}

void SettingsController::saveDisplayName(const QString &name) {
    async::startDetached(saveDisplayNameAsync(name),
                         QStringLiteral("Ostrel: Failed to save the display name"));
}

QCoro::Task<void> SettingsController::saveDisplayNameAsync(QString name) {
    QPointer<SettingsController> self(this);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        emit displayNameSaved();
        co_return;
    }
    m_deps.preferences->setString(key(kUserNameKey), trimmed);
    if (m_deps.supabase) {
        supabase::SupabaseService::ProfileUpdate update;
        update.displayName = trimmed;
        try {
            co_await m_deps.supabase->updateProfile(std::move(update));
        } catch (...) {
            // The stored name is what the App shows first, so the change stands without it.
            logLine(QStringLiteral("Ostrel: Failed to update the profile name: ") +
                    async::errorText(std::current_exception()));
        }
        if (!self)
            co_return;
    }
    if (m_deps.profileChanged)
        m_deps.profileChanged();
    emit displayNameSaved();
}

} // namespace pelto::settings
