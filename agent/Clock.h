#pragma once

#include <chrono>

namespace pelto::agent {

// Wall and monotonic time for the agent. Rows and log lines are stamped with now(); timers run
// on monotonicNow(), so a change of the system clock never fires or starves them. Tests pass a
// clock of their own.
class Clock {
public:
    virtual ~Clock() = default;

    virtual std::chrono::system_clock::time_point now() const = 0;
    virtual std::chrono::steady_clock::time_point monotonicNow() const = 0;

    // The process-wide real clock.
    static const Clock &system();
};

} // namespace pelto::agent
