#pragma once

#include "core/services/backend/AuthSession.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace pelto::backend {
class BackendClient;
}
namespace pelto::platform {
class Clock;
class Timer;
} // namespace pelto::platform

namespace pelto::supabase {

// One provider sign-in waiting for its signed-in event: listens to the auth-state stream (which
// replays its latest event, so an existing signed-in event settles it at once) and to login links
// that failed, and owns the time limit, taken from the Clock. Settles once, with a session, with
// the failed link's message or by timing out; cancel() drops the listeners and the timer. Owned
// by the waiting coroutine; UI thread.
class PendingSignIn : public QObject {
    Q_OBJECT
public:
    PendingSignIn(backend::BackendClient *client, platform::Clock *clock);
    ~PendingSignIn() override;

    void startTimeout(std::chrono::milliseconds limit);
    void cancel();

    bool isSettled() const { return m_settled; }
    // The session, or none after a time-out or a failed link.
    const std::optional<backend::AuthSession> &session() const { return m_session; }
    // Why a failed login link ended the wait; none otherwise.
    const std::optional<QString> &linkFailure() const { return m_linkFailure; }

signals:
    void settled();

private:
    void settle(std::optional<backend::AuthSession> session);

    QMetaObject::Connection m_subscription;
    QMetaObject::Connection m_linkFailures;
    std::unique_ptr<platform::Timer> m_timer;
    std::optional<backend::AuthSession> m_session;
    std::optional<QString> m_linkFailure;
    bool m_settled = false;
};

} // namespace pelto::supabase
