#pragma once

#include <QMetaType>

namespace pelto::data {

// One local hour of a day of agent events: productive and distracted minutes, minutes with at
// least one event, and application switches. A value read by the daily report.
struct HourlyFocusRow {
    Q_GADGET
    Q_PROPERTY(int productive MEMBER productive)
    Q_PROPERTY(int distracted MEMBER distracted)
    Q_PROPERTY(int active MEMBER active)
    Q_PROPERTY(int switches MEMBER switches)
public:
    int productive = 0;
    int distracted = 0;
    int active = 0;
    int switches = 0;

    bool operator==(const HourlyFocusRow &) const = default;
};

} // namespace pelto::data
