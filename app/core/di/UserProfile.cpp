#include "core/di/UserProfile.h"

#include "core/di/CurrentUser.h"
#include "core/services/offline/DetachedTask.h"
#include "core/services/supabase/SupabaseService.h"

#include <QPointer>

namespace pelto::di {

UserProfile::UserProfile(CurrentUser *user, supabase::SupabaseService *supabase, QObject *parent)
    : AsyncValue(parent)
    , m_user(user)
    , m_supabase(supabase) {
    connect(user, &CurrentUser::changed, this, &UserProfile::rebuild);
    rebuild();
}

void UserProfile::rebuild() {
    const quint64 generation = ++m_generation;
    m_profile.reset();
    if (!m_user->isSignedIn()) {
        setData();
        return;
    }
    setLoading();
    offline::startDetached(load(generation), QStringLiteral("Ostrel: Failed to load profile"));
}

QCoro::Task<void> UserProfile::load(quint64 generation) {
    QPointer<UserProfile> self(this);
    std::optional<nlohmann::ordered_json> profile;
    QString failure;
    try {
        profile = co_await m_supabase->getProfile();
    } catch (...) {
        failure = offline::errorText(std::current_exception());
    }
    if (!self || generation != m_generation)
        co_return;
    if (!failure.isNull()) {
        setError(failure);
        co_return;
    }
    m_profile = std::move(profile);
    setData();
}

} // namespace pelto::di
