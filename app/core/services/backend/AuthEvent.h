#pragma once

#include "AuthSession.h"

#include <optional>

namespace pelto::backend {

// One change of the authentication state, as the auth-state stream delivers it.
struct AuthEvent {
    Q_GADGET
public:
    enum class Kind { InitialSession, SignedIn, SignedOut, TokenRefreshed, UserUpdated };
    Q_ENUM(Kind)

    Kind kind = Kind::InitialSession;
    std::optional<AuthSession> session;
};

} // namespace pelto::backend

Q_DECLARE_METATYPE(pelto::backend::AuthEvent)
