#pragma once

#include "Clock.h"
#include "TimerQueue.h"

#include <QDateTime>
#include <QString>

#include <chrono>

// A clock that stands still until the test moves it. advance() walks from deadline to deadline,
// so every timer fires at its own moment and reads the time it was due at.
class FakeClock final : public pelto::agent::Clock {
public:
    explicit FakeClock(std::chrono::system_clock::time_point wall)
        : m_wall(wall) {}

    // "2025-03-07T14:05:09.700Z" and the like.
    static std::chrono::system_clock::time_point at(const QString &isoUtc) {
        const QDateTime moment = QDateTime::fromString(isoUtc, Qt::ISODateWithMs);
        return std::chrono::system_clock::time_point(
            std::chrono::milliseconds(moment.toMSecsSinceEpoch()));
    }

    std::chrono::system_clock::time_point now() const override { return m_wall; }
    std::chrono::steady_clock::time_point monotonicNow() const override { return m_monotonic; }

    void setWall(std::chrono::system_clock::time_point wall) { m_wall = wall; }

    void advance(std::chrono::steady_clock::duration by, pelto::agent::TimerQueue &timers) {
        const auto target = m_monotonic + by;
        while (const auto next = timers.nextDeadline()) {
            if (*next > target) {
                break;
            }
            step(*next - m_monotonic);
            timers.fireDue();
        }
        step(target - m_monotonic);
    }

private:
    void step(std::chrono::steady_clock::duration by) {
        m_monotonic += by;
        m_wall += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
    }

    std::chrono::system_clock::time_point m_wall;
    std::chrono::steady_clock::time_point m_monotonic{std::chrono::hours(1)};
};
