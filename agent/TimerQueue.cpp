#include "TimerQueue.h"

#include "Clock.h"

#include <algorithm>
#include <vector>

namespace pelto::agent {

TimerQueue::TimerQueue(const Clock &clock)
    : m_clock(clock) {}

TimerQueue::TimerId TimerQueue::addRepeating(Duration interval, std::function<void()> callback) {
    const TimerId id = m_nextId++;
    m_timers.emplace(id, Timer{interval, m_clock.monotonicNow() + interval, std::move(callback)});
    return id;
}

void TimerQueue::cancel(TimerId id) {
    m_timers.erase(id);
}

std::optional<std::chrono::steady_clock::time_point> TimerQueue::nextDeadline() const {
    std::optional<std::chrono::steady_clock::time_point> next;
    for (const auto &[id, timer] : m_timers) {
        if (!next || timer.due < *next) {
            next = timer.due;
        }
    }
    return next;
}

void TimerQueue::fireDue() {
    const auto now = m_clock.monotonicNow();
    // Collect first: a callback may add or cancel timers, itself included.
    std::vector<std::pair<std::chrono::steady_clock::time_point, TimerId>> due;
    for (const auto &[id, timer] : m_timers) {
        if (timer.due <= now) {
            due.emplace_back(timer.due, id);
        }
    }
    std::sort(due.begin(), due.end());
    for (const auto &[when, id] : due) {
        auto it = m_timers.find(id);
        if (it == m_timers.end()) {
            continue;
        }
        Timer &timer = it->second;
        while (timer.due <= now) {
            timer.due += timer.interval;
        }
        // Copy: the callback may cancel this very timer.
        const auto callback = timer.callback;
        callback();
    }
}

} // namespace pelto::agent
