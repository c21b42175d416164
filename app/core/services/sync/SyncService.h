#pragma once

#include "features/settings/SettingsState.h"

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
namespace pelto::settings {
class SettingsController;
}
namespace pelto::data {
class OverlayPlatform;
}
namespace pelto::deep_session {
class DeepSessionController;
}
namespace pelto::state {
class SettableText;
}

namespace pelto::sync {

// Mirrors six of the user's settings to the backend's user_settings row (a push 300 ms after
// the last change, a pull after an interactive sign-in) and, while a user is signed in, listens
// to the realtime inserts of device_events and linked_devices: a phone's "phone_unlocked" shows
// the overlay and counts in a running deep-work session. One per run, on the UI thread; the
// registry builds it and the sign-in hook and the settings controller call it.
class SyncService : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        // Required.
        supabase::SupabaseService *supabase = nullptr;
        platform::Clock *clock = nullptr;
        // Read at the moment of use; none skips what needs them.
        std::function<settings::SettingsController *()> settings = {};
        std::function<data::OverlayPlatform *()> overlay = {};
        std::function<deep_session::DeepSessionController *()> deepSession = {};
        state::SettableText *selectedWallpaper = nullptr;
        platform::Preferences *preferences = nullptr;
    };

    static constexpr std::chrono::milliseconds kPushDelay{300};
    static constexpr auto kPhoneUnlockedMessage =
        "I see you grabbed your phone... Let's get back on track.";
    static constexpr auto kPhoneUnlockedAvatar = "concerned";
    static constexpr int kPhoneUnlockedSeconds = 300;

    explicit SyncService(Dependencies dependencies, QObject *parent = nullptr);
    ~SyncService() override;

    // The six synced columns of `state`, in the backend's column order.
    static nlohmann::ordered_json syncedColumns(const settings::SettingsState &state);

    // Schedules the push of `state`; a later call within 300 ms replaces it.
    void pushSettingsToCloud(const settings::SettingsState &state);
    // Applies the signed-in user's stored row; never fails (failures are logged).
    QCoro::Task<void> pullSettingsFromCloud();
    void startListeningToDeviceEvents();
    void stopListeningToDeviceEvents();
    // Stops listening and drops the pending push.
    void onSignOut();

    // Applies a user_settings row through the settings controller's setters: a column of
    // another type throws before anything is applied; values out of their range are skipped
    // with a log line.
    void applyPulledSettings(const nlohmann::ordered_json &row);

    void handleDeviceEvent(const nlohmann::ordered_json &row);
    void handlePhoneUnlocked();

    bool isListening() const { return m_deviceEvents != nullptr; }
    bool hasPendingPush() const { return m_pushTimer != nullptr; }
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
    QCoro::Task<void> push(settings::SettingsState state);

    Dependencies m_deps;
    std::unique_ptr<platform::Timer> m_pushTimer;
    settings::SettingsState m_pendingState;
    // The user whose channels are held.
    std::optional<QString> m_listeningUser;
    std::unique_ptr<backend::RealtimeChannel> m_deviceEvents;
    std::unique_ptr<backend::RealtimeChannel> m_linkedDevices;
};

} // namespace pelto::sync
