#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <QTime>

#include <optional>

namespace pelto::platform {

// Reads the ISO-8601 date-times of the session list: "YYYY-MM-DD", optionally followed by "T"
// (or a blank) and "HH:MM", ":SS" and a fraction of one to six digits, then optionally "Z" or an
// offset (+HH, +HHMM or +HH:MM). With "Z" or an offset the text names an instant; without one it
// is a local wall time. Digits beyond the millisecond are dropped (QDateTime keeps milliseconds).
// Returns the moment as local time, or none when the text is not such a date-time. Pure; any
// thread.
std::optional<QDateTime> parseIsoDateTime(QStringView text);

// The same text's own fields, as written: its calendar date and time of day, and its offset
// from UTC in seconds ("Z" is 0) when it has one. Nothing is converted. None when the text is
// not such a date-time.
struct IsoDateTimeFields {
    QDate date;
    QTime time;
    std::optional<int> offsetSeconds;
};
std::optional<IsoDateTimeFields> readIsoDateTimeFields(QStringView text);

} // namespace pelto::platform
