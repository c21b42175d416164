#pragma once

#include "core/di/AsyncValue.h"

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <optional>

namespace pelto::supabase {
class SupabaseService;
}

namespace pelto::di {

class CurrentUser;

// The signed-in user's profile row, or none when signed out; fetched again at every change of
// the user. An answer for an earlier user is dropped. UI thread; watched by UserDisplayName.
class UserProfile : public AsyncValue {
    Q_OBJECT
public:
    UserProfile(CurrentUser *user, supabase::SupabaseService *supabase, QObject *parent = nullptr);

    const std::optional<nlohmann::ordered_json> &profile() const { return m_profile; }

private:
    void rebuild();
    QCoro::Task<void> load(quint64 generation);

    CurrentUser *m_user;
    supabase::SupabaseService *m_supabase;
    std::optional<nlohmann::ordered_json> m_profile;
};

} // namespace pelto::di
