#pragma once

#include <QString>

namespace pelto::l10n {

// The App's composed user-facing texts, kept in one place.
struct AppStrings {
    // "You've been focused for 12m. Want to make it a session?"
    static QString warmupInvitation(qint64 minutes);
};

} // namespace pelto::l10n
