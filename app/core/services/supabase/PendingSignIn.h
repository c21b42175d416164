#pragma once

#include "core/services/backend/AuthSession.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace pelto::backend {
class AuthClient;
}
namespace pelto::platform {
class Clock;
class Timer;
} // namespace pelto::platform

namespace pelto::supabase {

// One provider sign-in waiting for its signed-in event: listens to the auth-state stream (which
// replays its latest event, so an existing signed-in event settles it at once) and owns the
// time limit, taken from the Clock. Settles once, with a session or by timing out; cancel()
// drops the listener and the timer. Owned by the waiting coroutine; UI thread.
class PendingSignIn : public QObject {
    Q_OBJECT
public:
    PendingSignIn(backend::AuthClient *auth, platform::Clock *clock);
    ~PendingSignIn() override;

    void startTimeout(std::chrono::milliseconds limit);
    void cancel();

    bool isSettled() const { return m_settled; }
    // The session, or none after a time-out.
    const std::optional<backend::AuthSession> &session() const { return m_session; }

signals:
    void settled();

private:
    void settle(std::optional<backend::AuthSession> session);

    QMetaObject::Connection m_subscription;
    std::unique_ptr<platform::Timer> m_timer;
    std::optional<backend::AuthSession> m_session;
    bool m_settled = false;
};

} // namespace pelto::supabase
