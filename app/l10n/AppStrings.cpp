#include "AppStrings.h"

namespace pelto::l10n {

QString AppStrings::warmupInvitation(qint64 minutes) {
    return QStringLiteral("You've been focused for ") + QString::number(minutes) +
           QStringLiteral("m. Want to make it a session?");
}

} // namespace pelto::l10n
