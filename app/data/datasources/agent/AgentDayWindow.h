#pragma once

#include <QDateTime>
#include <QString>

namespace pelto::data {

// One calendar day of the agent's event database: from local midnight of the day to 86,400
// seconds of elapsed time later (23:00 or 01:00 local on a day the clock changes), written as
// the UTC text (milliseconds and "Z") that the agent's stamps are compared with. A row belongs
// to the day when start <= timestamp < end as text.
struct AgentDayWindow {
    QString start;
    QString end;

    // The window of the local calendar day of `day`.
    static AgentDayWindow of(const QDateTime &day);

    bool operator==(const AgentDayWindow &) const = default;
};

} // namespace pelto::data
