#include "SyncService.h"

#include "core/async/DetachedTask.h"
#include "core/platform/Clock.h"
#include "core/platform/LogLine.h"
#include "core/platform/Preferences.h"
#include "core/services/backend/AuthEvent.h"
#include "core/services/backend/RealtimeChannel.h"
#include "core/services/supabase/SupabaseService.h"
#include "core/state/SettableText.h"
#include "core/wallpaper/AppWallpaper.h"
#include "data/datasources/platform/OverlayPlatform.h"

#include <QDebug>

#include <limits>
#include <stdexcept>

namespace pelto::sync {

namespace {

using ojson = nlohmann::ordered_json;

// A pulled column: absent when missing or null; another type than expected fails the pull.
std::optional<qint64> wholeNumber(const ojson &row, const char *column) {
    const auto it = row.find(column);
    if (it == row.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer())
        throw std::runtime_error(std::string(column) + " is not a whole number: " + it->dump());
    return it->get<qint64>();
}

std::optional<bool> boolean(const ojson &row, const char *column) {
    const auto it = row.find(column);
    if (it == row.end() || it->is_null())
        return std::nullopt;
    if (!it->is_boolean())
        throw std::runtime_error(std::string(column) + " is not a bool: " + it->dump());
    return it->get<bool>();
}

std::optional<QString> text(const ojson &row, const char *column) {
    const auto it = row.find(column);
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString textOrNull(const ojson &row, const char *column) {
    return text(row, column).value_or(QStringLiteral("null"));
}

void refuse(const char *column, const QString &value) {
    logLine(QStringLiteral("Ostrel: Ignoring pulled %1 out of range: %2")
                .arg(QString::fromLatin1(column), value));
}

bool knownWallpaper(const QString &key) {
    for (const wallpaper::AppWallpaper &entry : wallpaper::AppWallpaper::all())
        if (entry.key == key)
            return true;
    return false;
}

} // namespace

SyncService::SyncService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies)) {
    if (!m_deps.supabase || !m_deps.clock)
        throw std::invalid_argument("SyncService needs the backend gateway and the clock");
    // Listening follows the signed-in user, whether the session was restored at start-up or
    // made by hand, so a phone's events are never missed for want of a fresh sign-in.
    m_deps.supabase->authStateChanges(this, [this](const backend::AuthEvent &event) {
        const std::optional<QString> user =
            event.session ? std::optional<QString>(event.session->userId()) : std::nullopt;
        if (!user) {
            if (m_listeningUser || m_pushTimer || m_retryTimer)
                onSignOut();
            return;
        }
        if (user != m_listeningUser) {
            startListeningToDeviceEvents();
            // A change that never reached the backend (it was down, or the App ended within the
            // push delay) goes up now, at the start or sign-in of its user; from the event loop,
            // since the first event comes while the service is still being built.
            QMetaObject::invokeMethod(this, &SyncService::pushUnsynced, Qt::QueuedConnection);
        }
    });
}

SyncService::~SyncService() {
    stopListeningToDeviceEvents();
}

nlohmann::ordered_json SyncService::syncedColumns(const domain::SettingsState &state) {
    ojson columns = ojson::object();
    columns["nudge_sensitivity"] = state.nudgeSensitivity;
    columns["nudge_cooldown_seconds"] = state.nudgeCooldownSeconds;
    columns["notify_session_complete"] = state.notifySessionComplete;
    columns["notify_daily_summary"] = state.notifyDailySummary;
    columns["notify_streak_reminders"] = state.notifyStreakReminders;
    columns["theme_mode"] = state.themeMode;
    return columns;
}

void SyncService::pushSettingsToCloud(const domain::SettingsState &state) {
    // Marked before the delay, so a change survives an App that ends within it.
    ++m_changeGeneration;
    if (m_deps.preferences)
        m_deps.preferences->setString(QString::fromLatin1(kUnsyncedKey),
                                      m_deps.supabase->userId().value_or(QString()));
    m_pushTimer = m_deps.clock->createTimer();
    m_pendingState = state;
    connect(m_pushTimer.get(), &platform::Timer::timeout, this, [this] {
        // The timer is done; dropping it later, not inside its own signal.
        m_pushTimer.release()->deleteLater();
        async::startDetached(push(m_pendingState, m_changeGeneration),
                             QStringLiteral("Ostrel: Settings push"));
    });
    m_pushTimer->start(kPushDelay, false);
}

QCoro::Task<void> SyncService::push(domain::SettingsState state, quint64 generation) {
    QPointer<SyncService> self(this);
    const std::optional<QString> user = m_deps.supabase->userId();
    if (!user)
        co_return;
    ++m_pushesInFlight;
    std::exception_ptr failure;
    try {
        co_await m_deps.supabase->updateSettings(syncedColumns(state));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --m_pushesInFlight;
    if (failure) {
        logLine(QStringLiteral("Ostrel: Failed to push settings: ") + async::errorText(failure));
        if (m_deps.supabase->userId() == user)
            armRetry();
    } else {
        logLine(QStringLiteral("Ostrel: Settings pushed to cloud"));
        m_retryDelay = kFirstRetryDelay;
        m_retryTimer.reset();
        // A later change keeps its mark until its own upload.
        if (generation == m_changeGeneration && m_deps.preferences &&
            m_deps.preferences->getString(QString::fromLatin1(kUnsyncedKey)) == user)
            m_deps.preferences->remove(QString::fromLatin1(kUnsyncedKey));
    }
    emit pushFinished(!failure);
}

bool SyncService::claimUnsyncedChange(const QString &user) {
    if (!m_deps.preferences)
        return false;
    const QString key = QString::fromLatin1(kUnsyncedKey);
    const std::optional<QString> owner = m_deps.preferences->getString(key);
    if (!owner)
        return false;
    if (*owner == user)
        return true;
    if (owner->isEmpty()) {
        m_deps.preferences->setString(key, user);
        return true;
    }
    // Made for an account that has gone: this one's own row decides.
    m_deps.preferences->remove(key);
    return false;
}

void SyncService::pushUnsynced() {
    const std::optional<QString> user = m_deps.supabase->userId();
    if (!user || !claimUnsyncedChange(*user))
        return;
    PulledSettingsSink *sink = m_deps.settings ? m_deps.settings() : nullptr;
    if (!sink)
        return;
    // A push already scheduled or on its way carries the latest state (one that fails retries).
    if (m_pushTimer || m_pushesInFlight > 0)
        return;
    logLine(QStringLiteral("Ostrel: Pushing settings changed while they could not be sent"));
    async::startDetached(push(sink->currentSettings(), m_changeGeneration),
                         QStringLiteral("Ostrel: Settings push"));
}

void SyncService::armRetry() {
    if (m_retryTimer)
        return;
    m_retryTimer = m_deps.clock->createTimer();
    connect(m_retryTimer.get(), &platform::Timer::timeout, this, [this] {
        m_retryTimer.release()->deleteLater();
        m_retryDelay = std::min<std::chrono::milliseconds>(m_retryDelay * 2, kLongestRetryDelay);
        pushUnsynced();
    });
    m_retryTimer->start(m_retryDelay, false);
}

QCoro::Task<void> SyncService::pullSettingsFromCloud() {
    QPointer<SyncService> self(this);
    const std::optional<QString> user = m_deps.supabase->userId();
    if (!user)
        co_return;
    // The backend's row is older than a change of this computer that has not reached it yet:
    // that change is sent instead of being overwritten.
    if (claimUnsyncedChange(*user)) {
        logLine(QStringLiteral("Ostrel: Settings not pulled: a local change waits to be pushed"));
        pushUnsynced();
        co_return;
    }
    std::exception_ptr failure;
    try {
        const std::optional<ojson> row = co_await m_deps.supabase->getSettings();
        if (!self)
            co_return;
        // A change made while the row was on its way wins over it.
        if (row && !claimUnsyncedChange(*user))
            applyPulledSettings(*row);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        logLine(QStringLiteral("Ostrel: Failed to pull settings: ") + async::errorText(failure));
    emit pullFinished(!failure);
}

void SyncService::applyPulledSettings(const ojson &row) {
    // Every type is checked before anything is applied, so a bad row changes nothing.
    std::optional<qint64> sensitivity = wholeNumber(row, "nudge_sensitivity");
    std::optional<qint64> cooldown = wholeNumber(row, "nudge_cooldown_seconds");
    const std::optional<bool> sessionComplete = boolean(row, "notify_session_complete");
    const std::optional<bool> dailySummary = boolean(row, "notify_daily_summary");
    const std::optional<bool> streakReminders = boolean(row, "notify_streak_reminders");
    std::optional<qint64> themeMode = wholeNumber(row, "theme_mode");
    std::optional<QString> wallpaperKey = text(row, "wallpaper_key");

    // Values no control can produce would leave the page and the tracking engine with nothing
    // sensible to show or do; the stored local value stays.
    if (sensitivity && (*sensitivity < 0 || *sensitivity > 2)) {
        refuse("nudge_sensitivity", QString::number(*sensitivity));
        sensitivity.reset();
    }
    if (cooldown && (*cooldown <= 0 || *cooldown > std::numeric_limits<int>::max())) {
        refuse("nudge_cooldown_seconds", QString::number(*cooldown));
        cooldown.reset();
    }
    // The state holds 32 bits; a wider value would be cut to another mode and pushed back over
    // the cloud's own.
    if (themeMode && (*themeMode < std::numeric_limits<int>::min() ||
                      *themeMode > std::numeric_limits<int>::max())) {
        refuse("theme_mode", QString::number(*themeMode));
        themeMode.reset();
    }
    if (wallpaperKey && !knownWallpaper(*wallpaperKey)) {
        refuse("wallpaper_key", *wallpaperKey);
        wallpaperKey.reset();
    }

    if (PulledSettingsSink *sink = m_deps.settings ? m_deps.settings() : nullptr) {
        PulledSettings pulled;
        if (sensitivity)
            pulled.nudgeSensitivity = static_cast<int>(*sensitivity);
        if (cooldown)
            pulled.nudgeCooldownSeconds = static_cast<int>(*cooldown);
        pulled.notifySessionComplete = sessionComplete;
        pulled.notifyDailySummary = dailySummary;
        pulled.notifyStreakReminders = streakReminders;
        if (themeMode)
            pulled.themeMode = static_cast<int>(*themeMode);
        sink->applyPulledSettings(pulled);
    }
    if (wallpaperKey) {
        if (m_deps.selectedWallpaper)
            m_deps.selectedWallpaper->setValue(*wallpaperKey);
        if (m_deps.preferences)
            m_deps.preferences->setString(QString::fromLatin1(kSelectedWallpaperKey),
                                          *wallpaperKey);
    }
    logLine(QStringLiteral("Ostrel: Settings pulled from cloud"));
}

void SyncService::startListeningToDeviceEvents() {
    const std::optional<QString> user = m_deps.supabase->userId();
    if (!user)
        return;
    stopListeningToDeviceEvents();
    QPointer<SyncService> self(this);
    m_deviceEvents = m_deps.supabase->subscribeToDeviceEvents([self](const ojson &row) {
        if (self)
            self->handleDeviceEvent(row);
    });
    m_linkedDevices = m_deps.supabase->subscribeToLinkedDevices([](const ojson &row) {
        logLine(QStringLiteral("Ostrel: Linked device updated: ") + textOrNull(row, "device_name"));
    });
    m_listeningUser = user;
    logLine(QStringLiteral("Ostrel: Subscribed to device events and linked devices"));
}

void SyncService::stopListeningToDeviceEvents() {
    if (m_deviceEvents) {
        m_deviceEvents->unsubscribe();
        m_deviceEvents.reset();
    }
    if (m_linkedDevices) {
        m_linkedDevices->unsubscribe();
        m_linkedDevices.reset();
    }
    m_listeningUser.reset();
}

void SyncService::onSignOut() {
    stopListeningToDeviceEvents();
    // A change made just before signing out belongs to the account that has gone; it stays
    // marked for that account and goes up when it signs in again here.
    m_pushTimer.reset();
    m_retryTimer.reset();
    m_retryDelay = kFirstRetryDelay;
    // The next account to sign in here must not be greeted with this one's name, nor copy it
    // into its own profile when it saves.
    if (m_deps.preferences)
        m_deps.preferences->remove(QString::fromLatin1(kUserNameKey));
}

void SyncService::handleDeviceEvent(const nlohmann::ordered_json &row) {
    const QString eventType = textOrNull(row, "event_type");
    logLine(QStringLiteral("Ostrel: Received device event: ") + eventType +
            QStringLiteral(" from ") + textOrNull(row, "source_device_type"));
    if (eventType == QLatin1String("phone_unlocked"))
        handlePhoneUnlocked();
    emit deviceEventHandled(eventType);
}

void SyncService::handlePhoneUnlocked() {
    data::OverlayPlatform *overlay = m_deps.overlay ? m_deps.overlay() : nullptr;
    if (!overlay)
        return;
    async::startDetached(overlay->showOverlay(QString::fromLatin1(kPhoneUnlockedAvatar),
                                              kPhoneUnlockedSeconds,
                                              QString::fromUtf8(kPhoneUnlockedMessage)),
                         QStringLiteral("Ostrel: Phone-unlock overlay failed"));
    if (PhoneUnlockSink *session = m_deps.deepSession ? m_deps.deepSession() : nullptr)
        session->phoneUnlocked();
}

} // namespace pelto::sync
