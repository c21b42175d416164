#include "core/di/UserProfile.h"

#include "core/async/DetachedTask.h"
#include "core/di/CurrentUser.h"
#include "core/services/supabase/SupabaseService.h"
#include "core/state/JsonVariant.h"

namespace pelto::di {

UserProfile::UserProfile(CurrentUser *user, supabase::SupabaseService *supabase, QObject *parent)
    : state::AsyncValue(parent)
    , m_user(user)
    , m_supabase(supabase) {
    connect(user, &CurrentUser::changed, this, &UserProfile::rebuild);
    rebuild();
}

void UserProfile::rebuild() {
    const quint64 generation = nextGeneration();
    m_profile.reset();
    m_value.clear();
    if (!m_user->isSignedIn()) {
        setData();
        return;
    }
    setLoading();
    async::startDetached(load(generation), QStringLiteral("Ostrel: Failed to load profile"));
}

QCoro::Task<void> UserProfile::load(quint64 generation) {
    auto profile = co_await fetchFor(generation, m_supabase->getProfile());
    if (!profile)
        co_return;
    m_profile = std::move(*profile);
    if (m_profile)
        m_value = state::toVariantMap(*m_profile);
    setData();
}

} // namespace pelto::di
