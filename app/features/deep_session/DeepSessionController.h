#pragma once

#include "core/services/sync/PhoneUnlockSink.h"
#include "core/services/tracking/TrackedSession.h"
#include "domain/entities/DeepSessionState.h"
#include "features/deep_session/DeepSessionCloudMirror.h"

#include <pelto/Host.h>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQmlIntegration>

#include <chrono>
#include <functional>
#include <limits>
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

namespace pelto::deep_session {

class TrackingToggle;

// Runs the user's timed deep-work session: counts its seconds on the injected clock, keeps its
// local row in deep_session_records, has DeepSessionCloudMirror mirror it to its own backend row
// (created at the start, progress every 30 s, closed at the end), keeps the host's menu-bar item
// up to date and answers the menu bar's actions. Owns the tick and progress timers, the menu-bar
// action listener and the mirror; UI thread; one per run, its state read by the tracking service,
// the settings sync, the greetings, the frame and the home page.
class DeepSessionController : public QObject,
                              public tracking::TrackedSession,
                              public sync::PhoneUnlockSink {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The registry builds the session controller")
    Q_PROPERTY(pelto::domain::DeepSessionState state READ state NOTIFY stateChanged)
public:
    static constexpr auto kDefaultMinutes = 25;
    // The lengths a session can run for: its seconds must fit a signed 32-bit number.
    static constexpr int kMinMinutes = 1;
    static constexpr int kMaxMinutes = std::numeric_limits<int>::max() / 60;
    static constexpr auto kLastDurationKey = "last_session_duration";
    static constexpr std::chrono::seconds kProgressInterval{30};
    // How often a running session's elapsed seconds are saved to its local row.
    static constexpr int kLocalSaveEverySeconds = 5;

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
    // A phone unlock the settings sync received: counted while a session runs.
    void phoneUnlocked() override { incrementPhoneUnlock(); }
    Q_INVOKABLE void onUrgeDetected() override;
    Q_INVOKABLE void onUrgeResisted() override;

    // Stops the timers and the menu-bar listener; the controller does nothing afterwards.
    void dispose();

    // Backend writes started and not finished yet (each with its device event), so a caller can
    // wait until the backend has everything the controller sent.
    int pendingCloudWrites() const { return m_mirror.pendingWrites(); }

signals:
    void stateChanged();
    // pendingCloudWrites() dropped to 0.
    void cloudWritesSettled();

private:
    using EndValues = DeepSessionCloudMirror::EndValues;

    void publish(domain::DeepSessionState next);
    void tick();
    void progress();
    void complete();
    // Cancels the timers and finishes the running session's rows as "cancelled".
    void finishEarly();
    void finishLocalRow(const domain::DeepSessionState &ended, const QString &status);
    void finishCloudRecord(const domain::DeepSessionState &ended, const QString &status);
    static EndValues endValues(const domain::DeepSessionState &ended, const QString &status);
    void onCloudIdAssigned(const QString &localId, const QString &cloudId);
    void onCloudIdReserved(const QString &localId, const QString &cloudId);
    // Closes, locally and in the backend, the sessions an earlier run left "active".
    QCoro::Task<void> endLeftoverSessions();
    void stopTimers();
    void pushMenuBar();
    void onMenuBarEvent(const Value &event);
    void toggleTracking();

    platform::Clock *m_clock;
    db::DeepSessionDao *m_dao;
    HostChannel *m_menubar;
    HostChannel *m_menubarEvents;
    platform::Preferences *m_preferences;
    TrackingAccess m_tracking;
    DeepSessionCloudMirror m_mirror;
    std::unique_ptr<platform::Timer> m_tick;
    std::unique_ptr<platform::Timer> m_progress;
    std::optional<HostChannel::ListenerId> m_listener;
    domain::DeepSessionState m_state;
};

} // namespace pelto::deep_session
