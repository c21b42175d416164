#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace pelto::platform {

// Due times on the local wall clock. Where the clocks skip a time on a date (a daylight-saving
// gap, which in some zones swallows midnight itself: 7 September 2025 in Santiago begins at
// 01:00), QDateTime(date, time) is invalid, and an invalid moment compares and counts as no time
// at all. Every "midnight" or "hh:mm on that date" the App waits for or bounds a day with is
// built here instead.

namespace localtime_detail {

inline constexpr int kMinuteMs = 60'000;
inline constexpr int kDayMs = 86'400'000;

inline bool exists(QDate date, int msOfDay) {
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(msOfDay), Qt::LocalTime).isValid();
}

} // namespace localtime_detail

// `time` on `date` in local time. A time the clocks skip on that date gives the first moment
// after the gap, so the date survives where an invalid value would lose it; a time the clocks
// pass twice (the hour repeated when they go back) gives its first pass. When the clocks skip
// the rest of the date, the next date's first moment.
inline QDateTime localMoment(QDate date, QTime time) {
    const QDateTime moment(date, time, Qt::LocalTime);
    if (moment.isValid() || !date.isValid() || !time.isValid())
        return moment;
    // Inside a gap: walk on a minute at a time to a time that exists (gaps end on a whole minute
    // in every zone in use, and last an hour or so), then narrow down to the millisecond where
    // the gap ends, so an odd historical offset lands right too.
    int skipped = time.msecsSinceStartOfDay();
    int landed = -1;
    for (int probe = skipped - skipped % localtime_detail::kMinuteMs + localtime_detail::kMinuteMs;
         probe < localtime_detail::kDayMs; probe += localtime_detail::kMinuteMs) {
        if (localtime_detail::exists(date, probe)) {
            landed = probe;
            break;
        }
        skipped = probe;
    }
    if (landed < 0)
        return date.addDays(1).startOfDay();
    while (landed - skipped > 1) {
        const int middle = skipped + (landed - skipped) / 2;
        if (localtime_detail::exists(date, middle))
            landed = middle;
        else
            skipped = middle;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(landed), Qt::LocalTime);
}

// The first moment of the local date after `now`'s: the next local midnight, or where the clocks
// skip that midnight, the moment they land on.
inline QDateTime nextLocalMidnight(const QDateTime &now) {
    // startOfDay, not QDateTime(date, 00:00): it is the date's first moment also where midnight
    // is skipped, and the first pass where midnight comes twice.
    return now.toLocalTime().date().addDays(1).startOfDay();
}

} // namespace pelto::platform
