#pragma once

#include "core/services/sync/PhoneUnlockSink.h"
#include "core/services/sync/PulledSettingsSink.h"
#include "domain/entities/SettingsState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace pelto::platform {
class Clock;
class Preferences;
class Timer;
} // namespace pelto::platform
namespace pelto::backend {
class RealtimeChannel;
}
namespace pelto::supabase {
class SupabaseService;
}
namespace pelto::data {
class OverlayPlatform;
}
namespace pelto::state {
class SettableText;
}

namespace pelto::sync {

// Mirrors six of the user's settings to the backend's user_settings row (a push 300 ms after
// the last change, a pull after an interactive sign-in) and, while a user is signed in, listens
// to the realtime inserts of device_events and linked_devices: a phone's "phone_unlocked" shows
// the overlay and counts in a running deep-work session. One per run, on the UI thread; the
// registry builds it and the sign-in hook and the settings controller call it. It knows the
// controllers it feeds only through PulledSettingsSink and PhoneUnlockSink.
class SyncService : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        // Required.
        supabase::SupabaseService *supabase = nullptr;
        platform::Clock *clock = nullptr;
        // Read at the moment of use; none skips what needs them. The settings controller takes
        // the pulled settings, the deep-work session the phone's unlocks.
        std::function<PulledSettingsSink *()> settings = {};
        std::function<data::OverlayPlatform *()> overlay = {};
        std::function<PhoneUnlockSink *()> deepSession = {};
        state::SettableText *selectedWallpaper = nullptr;
        platform::Preferences *preferences = nullptr;
    };

    static constexpr std::chrono::milliseconds kPushDelay{300};
    // A failed upload is tried again after this delay, doubled after each failure up to the
    // longest, and at the next start or sign-in of the same user.
    static constexpr std::chrono::seconds kFirstRetryDelay{30};
    static constexpr std::chrono::minutes kLongestRetryDelay{15};
    // The preference that marks a local change not yet in the backend: the id of the user it was
    // made for, or the empty text for a change made while nobody was signed in. A pull never
    // applies the backend's row over such a change.
    static constexpr auto kUnsyncedKey = "settings_unsynced";
    // The display name edited on this computer; it belongs to the account that edited it.
    static constexpr auto kUserNameKey = "user_name";
    // The wallpaper choice, under the settings controller's key (a pulled one is stored there).
    static constexpr auto kSelectedWallpaperKey = "selected_wallpaper";
    static constexpr auto kPhoneUnlockedMessage =
        "I see you grabbed your phone... Let's get back on track.";
    static constexpr auto kPhoneUnlockedAvatar = "concerned";
    static constexpr int kPhoneUnlockedSeconds = 300;

    explicit SyncService(Dependencies dependencies, QObject *parent = nullptr);
    ~SyncService() override;

    // The six synced columns of `state`, in the backend's column order.
    static nlohmann::ordered_json syncedColumns(const domain::SettingsState &state);

    // Schedules the push of `state`; a later call within 300 ms replaces it.
    void pushSettingsToCloud(const domain::SettingsState &state);
    // Applies the signed-in user's stored row; never fails (failures are logged).
    QCoro::Task<void> pullSettingsFromCloud();
    void startListeningToDeviceEvents();
    void stopListeningToDeviceEvents();
    // Stops listening, drops the pending push and forgets the departed account's edited name.
    void onSignOut();

    // Applies a user_settings row through the settings sink: a column of another type throws
    // before anything is applied; values out of their range are skipped with a log line.
    void applyPulledSettings(const nlohmann::ordered_json &row);

    void handleDeviceEvent(const nlohmann::ordered_json &row);
    void handlePhoneUnlocked();

    bool isListening() const { return m_deviceEvents != nullptr; }
    bool hasPendingPush() const { return m_pushTimer != nullptr; }
    bool isRetryPending() const { return m_retryTimer != nullptr; }
    std::chrono::milliseconds retryDelay() const { return m_retryDelay; }
    // The channels, so a test can wait until they are joined.
    backend::RealtimeChannel *deviceEventsChannel() const { return m_deviceEvents.get(); }
    backend::RealtimeChannel *linkedDevicesChannel() const { return m_linkedDevices.get(); }

signals:
    // An upload has ended, sent or not.
    void pushFinished(bool pushed);
    // A pull that reached the backend has ended; false when it failed.
    void pullFinished(bool pulled);
    // A device event arrived (after it was handled).
    void deviceEventHandled(const QString &eventType);

private:
    QCoro::Task<void> push(domain::SettingsState state, quint64 generation);
    // Whether a change of this computer waits to reach `user`'s row; a change made while nobody
    // was signed in is taken as theirs, one left by another account is forgotten.
    bool claimUnsyncedChange(const QString &user);
    // Uploads the settings as they stand now when a change waits for the signed-in user.
    void pushUnsynced();
    void armRetry();

    Dependencies m_deps;
    std::unique_ptr<platform::Timer> m_pushTimer;
    domain::SettingsState m_pendingState;
    // Counts local changes, so an upload clears the unsynced mark only when nothing changed
    // after the state it carried.
    quint64 m_changeGeneration = 0;
    int m_pushesInFlight = 0;
    std::unique_ptr<platform::Timer> m_retryTimer;
    std::chrono::milliseconds m_retryDelay = kFirstRetryDelay;
    // The user whose channels are held.
    std::optional<QString> m_listeningUser;
    std::unique_ptr<backend::RealtimeChannel> m_deviceEvents;
    std::unique_ptr<backend::RealtimeChannel> m_linkedDevices;
};

} // namespace pelto::sync
