#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace pelto::platform {

// `time` on `date` in local time. A time the clocks skip on that date (a daylight-saving gap,
// which in some zones swallows midnight itself) has no moment; the date's first moment stands in
// for it, so the date survives where an invalid value would lose it.
inline QDateTime localMoment(QDate date, QTime time) {
    const QDateTime moment(date, time, Qt::LocalTime);
    return moment.isValid() ? moment : date.startOfDay();
}

} // namespace pelto::platform
