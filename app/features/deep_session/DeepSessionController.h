#pragma once

#include "features/deep_session/DeepSessionState.h"

#include <pelto/Host.h>

#include <QCoro/QCoroTask>
#include <QObject>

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

namespace pelto::deep_session {

class TrackingToggle;

// Runs the user's timed deep-work session: counts its seconds on the injected clock, keeps its
// local row in deep_session_records, mirrors it to the host's menu-bar item and answers the
// menu bar's actions. Owns the tick timer and the menu-bar action listener; UI thread; one per
// run, its state read by the tracking service, the greetings, the frame and the home page.
class DeepSessionController : public QObject {
    Q_OBJECT
public:
    static constexpr auto kDefaultMinutes = 25;
    static constexpr auto kLastDurationKey = "last_session_duration";

    // Gives the tracking engine once it exists, else nullptr.
    using TrackingAccess = std::function<TrackingToggle *()>;

    DeepSessionController(platform::Clock *clock, db::DeepSessionDao *dao, Host *host,
                          platform::Preferences *preferences, TrackingAccess tracking = {},
                          QObject *parent = nullptr);
    ~DeepSessionController() override;

    const DeepSessionState &state() const { return m_state; }

    void startSession(int minutes, bool autoSuppress = true, QStringList focusApps = {},
                      std::optional<QString> intention = std::nullopt);
    // Ends the running session as cancelled; while idle it only pushes the idle values.
    void endSession();

    void incrementSwitch();
    void incrementPhoneUnlock();
    void onUrgeDetected();
    void onUrgeResisted();

    // Stops the timer and the menu-bar listener; the controller does nothing afterwards.
    void dispose();

signals:
    void stateChanged();

private:
    void publish(DeepSessionState next);
    void tick();
    void complete();
    // Cancels the timer and finishes the running session's local row as "cancelled".
    void finishEarly();
    void finishLocalRow(const DeepSessionState &ended, const QString &status);
    void stopTimers();
    void pushMenuBar();
    QCoro::Task<void> sendMenuBar(Value arguments);
    void onMenuBarEvent(const Value &event);
    void toggleTracking();

    platform::Clock *m_clock;
    db::DeepSessionDao *m_dao;
    HostChannel *m_menubar;
    HostChannel *m_menubarEvents;
    platform::Preferences *m_preferences;
    TrackingAccess m_tracking;
    std::unique_ptr<platform::Timer> m_tick;
    std::optional<HostChannel::ListenerId> m_listener;
    DeepSessionState m_state;
};

} // namespace pelto::deep_session
