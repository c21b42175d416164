#pragma once

#include "core/state/AsyncValue.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>

namespace pelto::supabase {
class SupabaseService;
}

namespace pelto::di {

class CurrentUser;

// The signed-in user's profile row, or none when signed out; fetched again at every change of
// the user. An answer for an earlier user is dropped. UI thread; watched by UserDisplayName.
class UserProfile : public pelto::state::AsyncValue {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
    Q_PROPERTY(QVariantMap value READ value NOTIFY changed)
public:
    UserProfile(CurrentUser *user, supabase::SupabaseService *supabase, QObject *parent = nullptr);

    const std::optional<nlohmann::ordered_json> &profile() const { return m_profile; }
    // The profile row for QML; empty while loading, signed out or on an error.
    QVariantMap value() const { return m_value; }

    // Fetches the row again (after this App changed it).
    void rebuild();

private:
    QCoro::Task<void> load(quint64 generation);

    CurrentUser *m_user;
    supabase::SupabaseService *m_supabase;
    std::optional<nlohmann::ordered_json> m_profile;
    QVariantMap m_value;
};

} // namespace pelto::di
