#pragma once

#include "domain/entities/ActivityEvent.h"
#include "domain/entities/DistractionResult.h"

#include <QList>

namespace pelto::platform {
class Clock;
}

namespace pelto::domain {

// Looks at the recent activity events (oldest first) for signs of distraction. Holds only the
// clock it reads "now" from, once per check; UI thread.
class DetectDistraction {
public:
    explicit DetectDistraction(platform::Clock *clock);

    DistractionResult call(const QList<ActivityEvent> &events) const;

    // Thresholds of the duration-based checks. Events as the agent produces them carry no
    // duration and are never private, so these checks stay silent for them.
    static constexpr int kRapidSwitchWindowSeconds = 30;
    static constexpr int kRapidSwitchMoreThan = 3;
    static constexpr int kMicroSessionWindowSeconds = 300;
    static constexpr int kMicroSessionMaxSeconds = 30;
    static constexpr int kMicroSessionsAtLeast = 3;
    static constexpr int kSocialBounceWindowSeconds = 180;
    static constexpr int kPrivateWindowSeconds = 3600;
    static constexpr int kPrivateEventsAtLeast = 3;
    static constexpr int kLateNightWindowSeconds = 1500;
    static constexpr int kLateNightLastHour = 5;
    static constexpr int kLateNightDriftAtLeastSeconds = 900;

private:
    bool rapidSwitching(const QList<ActivityEvent> &events) const;
    bool microSessions(const QList<ActivityEvent> &events) const;
    bool socialBounce(const QList<ActivityEvent> &events) const;
    bool privateSpike(const QList<ActivityEvent> &events) const;
    bool lateNightDrift(const QList<ActivityEvent> &events) const;

    platform::Clock *m_clock;
};

} // namespace pelto::domain
