#include "features/auth/AuthState.h"

namespace pelto::auth {

AuthState AuthState::copyWith(const Changes &changes) const {
    AuthState next = *this;
    if (changes.mode)
        next.mode = *changes.mode;
    if (changes.isLoading)
        next.isLoading = *changes.isLoading;
    next.error = changes.error;
    if (changes.clearPairingCode)
        next.pairingCode.reset();
    else if (changes.pairingCode)
        next.pairingCode = changes.pairingCode;
    if (changes.codeExpiresInSeconds)
        next.codeExpiresInSeconds = changes.codeExpiresInSeconds;
    if (changes.pairingSuccess)
        next.pairingSuccess = *changes.pairingSuccess;
    if (changes.resetEmailSent)
        next.resetEmailSent = *changes.resetEmailSent;
    return next;
}

} // namespace pelto::auth
