#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace pelto::agent {

class Clock;

// Repeating timers on the monotonic time of a Clock. Nothing here waits: the run loop sleeps
// until nextDeadline() and then calls fireDue(); a test moves its fake clock and does the same.
// Used on the agent's one thread.
class TimerQueue {
public:
    using TimerId = std::uint64_t;
    using Duration = std::chrono::steady_clock::duration;

    explicit TimerQueue(const Clock &clock);

    // A timer that fires every `interval`, the first time one interval from now.
    TimerId addRepeating(Duration interval, std::function<void()> callback);
    void cancel(TimerId id);

    std::optional<std::chrono::steady_clock::time_point> nextDeadline() const;

    // Fires every timer that is due, earliest first. A timer that missed several periods (the
    // machine slept) fires once and keeps its phase.
    void fireDue();

    const Clock &clock() const { return m_clock; }
    std::size_t size() const { return m_timers.size(); }

private:
    struct Timer {
        Duration interval;
        std::chrono::steady_clock::time_point due;
        std::function<void()> callback;
    };

    const Clock &m_clock;
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextId = 1;
};

} // namespace pelto::agent
