#include "core/di/CurrentUser.h"

#include "core/services/supabase/SupabaseService.h"

namespace pelto::di {

AuthStateValue::AuthStateValue(supabase::SupabaseService *supabase, QObject *parent)
    : state::AsyncValue(parent) {
    // The gateway replays its latest event at once, so a value built after start-up still sees
    // the restored session.
    m_subscription = supabase->authStateChanges(this, [this](const backend::AuthEvent &event) {
        m_latest = event;
        setData();
    });
}

AuthStateValue::~AuthStateValue() {
    QObject::disconnect(m_subscription);
}

CurrentUser::CurrentUser(AuthStateValue *authState, QObject *parent)
    : QObject(parent)
    , m_authState(authState) {
    connect(authState, &state::AsyncValue::changed, this, &CurrentUser::recompute);
    recompute();
}

void CurrentUser::recompute() {
    std::optional<backend::AuthUser> next;
    const auto &event = m_authState->latest();
    if (m_authState->hasData() && event && event->session)
        next = event->session->user;
    if (next == m_user)
        return;
    m_user = std::move(next);
    emit changed();
}

} // namespace pelto::di
