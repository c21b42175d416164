#pragma once

#include "core/services/tracking/TrackedSession.h"
#include "domain/entities/DeepSessionState.h"

#include <pelto/Host.h>

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <QtQmlIntegration>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pelto::platform {
class Clock;
class Preferences;
class Timer;
} // namespace pelto::platform

namespace pelto::db {
class DeepSessionDao;
}

namespace pelto::offline {
class OfflineQueue;
}

namespace pelto::supabase {
class SupabaseService;
}

namespace pelto::services {
class DeviceService;
}

namespace pelto::deep_session {

class TrackingToggle;

// What the controller needs to mirror sessions to the backend. Without all three a session runs
// locally only. (Declared outside the controller so that it can be a defaulted argument of the
// controller's constructor; reach it as DeepSessionController::Cloud.)
struct DeepSessionCloud {
    offline::OfflineQueue *queue = nullptr;
    supabase::SupabaseService *supabase = nullptr;
    services::DeviceService *devices = nullptr;
};

// Runs the user's timed deep-work session: counts its seconds on the injected clock, keeps its
// local row in deep_session_records, mirrors it to its own backend row through the offline queue
// (created at the start, progress every 30 s, closed at the end) and tells the phone through
// device events, keeps the host's menu-bar item up to date and answers the menu bar's actions.
// Owns the tick and progress timers and the menu-bar action listener; UI thread; one per run, its
// state read by the tracking service, the settings sync, the greetings, the frame and the home
// page.
class DeepSessionController : public QObject, public tracking::TrackedSession {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The registry builds the session controller")
    Q_PROPERTY(pelto::domain::DeepSessionState state READ state NOTIFY stateChanged)
public:
    static constexpr auto kDefaultMinutes = 25;
    static constexpr auto kLastDurationKey = "last_session_duration";
    static constexpr std::chrono::seconds kProgressInterval{30};

    // Gives the tracking engine once it exists, else nullptr.
    using TrackingAccess = std::function<TrackingToggle *()>;
    using Cloud = DeepSessionCloud;

    DeepSessionController(platform::Clock *clock, db::DeepSessionDao *dao, Host *host,
                          platform::Preferences *preferences, TrackingAccess tracking = {},
                          Cloud cloud = {}, QObject *parent = nullptr);
    ~DeepSessionController() override;

    const domain::DeepSessionState &state() const override { return m_state; }

    // `intention`: a text, or none as an invalid or null variant (QML's null or a missing
    // argument); the empty text is a text.
    Q_INVOKABLE void startSession(int minutes, bool autoSuppress = true,
                                  const QStringList &focusApps = {},
                                  const QVariant &intention = {}) override;
    // Ends the running session as cancelled; while idle it only pushes the idle values.
    Q_INVOKABLE void endSession();

    Q_INVOKABLE void incrementSwitch() override;
    Q_INVOKABLE void incrementPhoneUnlock();
    Q_INVOKABLE void onUrgeDetected() override;
    Q_INVOKABLE void onUrgeResisted() override;

    // Stops the timers and the menu-bar listener; the controller does nothing afterwards.
    void dispose();

    // Backend writes started and not finished yet (each with its device event), so a caller can
    // wait until the backend has everything the controller sent.
    int pendingCloudWrites() const { return m_pendingCloudWrites; }

signals:
    void stateChanged();
    // pendingCloudWrites() dropped to 0.
    void cloudWritesSettled();

private:
    // What an ended session sends to its backend row.
    struct EndValues {
        QString status;
        int elapsedSeconds = 0;
        int switchCount = 0;
        int phoneUnlocks = 0;
    };
    // Counts one cloud write for as long as it lives.
    class CloudWrite;

    void publish(domain::DeepSessionState next);
    void tick();
    void progress();
    void complete();
    // Cancels the timers and finishes the running session's rows as "cancelled".
    void finishEarly();
    void finishLocalRow(const domain::DeepSessionState &ended, const QString &status);
    void finishCloudRecord(const domain::DeepSessionState &ended, const QString &status);
    static EndValues endValues(const domain::DeepSessionState &ended, const QString &status);
    void stopTimers();
    void pushMenuBar();
    void onMenuBarEvent(const Value &event);
    void toggleTracking();

    bool hasBackendSession() const;
    QCoro::Task<void> createCloudRecord(QString localId, int durationSeconds,
                                        std::optional<QString> intention, QStringList focusApps,
                                        QDateTime startedAt);
    QCoro::Task<void> createOnline(QString localId, QString deviceId, int durationSeconds,
                                   std::optional<QString> intention,
                                   std::shared_ptr<std::optional<QString>> cloudId);
    QCoro::Task<void> syncProgress(QString cloudId, int elapsedSeconds, int switchCount,
                                   int phoneUnlocks);
    QCoro::Task<void> endCloudRecord(QString cloudId, EndValues values);
    // Writes the row's counters (and its status, when given) through the offline queue; `ran`
    // is set once the write reached the backend directly rather than being stored.
    QCoro::Task<void> queueRowUpdate(QString cloudId, int elapsedSeconds, int switchCount,
                                     int phoneUnlocks, std::optional<QString> status,
                                     std::shared_ptr<bool> ran);
    QCoro::Task<void> updateOnline(QString cloudId, int elapsedSeconds, int switchCount,
                                   int phoneUnlocks, std::optional<QString> status,
                                   std::shared_ptr<bool> ran);
    QCoro::Task<void> sendDeviceEvent(QString deviceId, QString cloudId, QString eventType,
                                      nlohmann::ordered_json payload);

    platform::Clock *m_clock;
    db::DeepSessionDao *m_dao;
    HostChannel *m_menubar;
    HostChannel *m_menubarEvents;
    platform::Preferences *m_preferences;
    TrackingAccess m_tracking;
    Cloud m_cloud;
    std::unique_ptr<platform::Timer> m_tick;
    std::unique_ptr<platform::Timer> m_progress;
    std::optional<HostChannel::ListenerId> m_listener;
    domain::DeepSessionState m_state;
    // Local ids of sessions whose create is on its way and whose cloud id is not known yet.
    QSet<QString> m_awaitingCloudId;
    // Sessions that ended while their create was on its way: the values their own backend row
    // receives once its id arrives.
    QHash<QString, EndValues> m_endedBeforeCloudId;
    int m_pendingCloudWrites = 0;
};

} // namespace pelto::deep_session
