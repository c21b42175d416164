#include "core/services/supabase/PendingSignIn.h"

#include "core/platform/Clock.h"
#include "core/services/backend/AuthClient.h"
#include "core/services/backend/BackendClient.h"

namespace pelto::supabase {

PendingSignIn::PendingSignIn(backend::BackendClient *client, platform::Clock *clock)
    : m_timer(clock->createTimer()) {
    connect(m_timer.get(), &platform::Timer::timeout, this, [this] { settle(std::nullopt); });
    m_linkFailures = connect(client, &backend::BackendClient::loginCallbackFailed, this,
                             [this](const QString &message) {
                                 if (m_settled)
                                     return;
                                 m_linkFailure = message;
                                 settle(std::nullopt);
                             });
    m_subscription = client->auth()->subscribe(this, [this](const backend::AuthEvent &event) {
        if (event.kind == backend::AuthEvent::Kind::SignedIn && event.session)
            settle(event.session);
    });
    // The stream replays its latest event inside subscribe(), before the connection was known.
    if (m_settled)
        cancel();
}

PendingSignIn::~PendingSignIn() {
    cancel();
}

void PendingSignIn::startTimeout(std::chrono::milliseconds limit) {
    if (!m_settled)
        m_timer->start(limit, false);
}

void PendingSignIn::cancel() {
    if (m_subscription)
        disconnect(m_subscription);
    m_subscription = {};
    if (m_linkFailures)
        disconnect(m_linkFailures);
    m_linkFailures = {};
    m_timer->stop();
}

void PendingSignIn::settle(std::optional<backend::AuthSession> session) {
    if (m_settled)
        return;
    m_settled = true;
    m_session = std::move(session);
    cancel();
    emit settled();
}

} // namespace pelto::supabase
