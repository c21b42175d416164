#pragma once

#include "core/services/backend/AuthEvent.h"
#include "core/services/backend/AuthUser.h"
#include "core/state/AsyncValue.h"

#include <QMetaObject>

#include <optional>

namespace pelto::supabase {
class SupabaseService;
}

namespace pelto::di {

// The latest auth event of the gateway's auth-state stream: loading until the first one arrives,
// then data. Owns its subscription; UI thread; watched by CurrentUser.
class AuthStateValue : public pelto::state::AsyncValue {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
public:
    explicit AuthStateValue(supabase::SupabaseService *supabase, QObject *parent = nullptr);
    ~AuthStateValue() override;

    const std::optional<backend::AuthEvent> &latest() const { return m_latest; }

private:
    QMetaObject::Connection m_subscription;
    std::optional<backend::AuthEvent> m_latest;
};

// The signed-in user of the latest auth event's session, or none while loading, on an error or
// without a session. Announces `changed` only when the user becomes unequal to the one before,
// so a token refresh for the same user rebuilds nothing downstream. UI thread; watched by the
// profile, display name, linked devices and the start-up jobs that depend on the user.
class CurrentUser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY changed)
    Q_PROPERTY(QString id READ id NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
public:
    explicit CurrentUser(AuthStateValue *authState, QObject *parent = nullptr);

    const std::optional<backend::AuthUser> &user() const { return m_user; }
    bool isSignedIn() const { return m_user.has_value(); }
    QString id() const { return m_user ? m_user->id : QString(); }
    QString email() const { return m_user ? m_user->email : QString(); }

signals:
    void changed();

private:
    void recompute();

    AuthStateValue *m_authState;
    std::optional<backend::AuthUser> m_user;
};

} // namespace pelto::di
