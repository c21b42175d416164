#include "core/format/DurationText.h"

namespace pelto::format {

QString durationText(qint64 minutes) {
    if (minutes < 60)
        return QStringLiteral("%1m").arg(minutes);
    return hoursMinutesText(minutes);
}

QString hoursMinutesText(qint64 minutes) {
    return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}

} // namespace pelto::format
