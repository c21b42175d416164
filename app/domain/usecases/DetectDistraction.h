#pragma once

#include "domain/entities/ActivityEvent.h"
#include "domain/entities/DistractionResult.h"

#include <QDateTime>
#include <QList>

namespace pelto::domain {

// Looks at the recent activity events (oldest first) for signs of distraction, as seen at `now`
// (local time): every window and the late-night hour are measured from that one moment, so the
// five checks agree on it. Stateless.
class DetectDistraction {
public:
    DistractionResult call(const QList<ActivityEvent> &events, const QDateTime &now) const;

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
    static bool rapidSwitching(const QList<ActivityEvent> &events, const QDateTime &now);
    static bool microSessions(const QList<ActivityEvent> &events, const QDateTime &now);
    static bool socialBounce(const QList<ActivityEvent> &events, const QDateTime &now);
    static bool privateSpike(const QList<ActivityEvent> &events, const QDateTime &now);
    static bool lateNightDrift(const QList<ActivityEvent> &events, const QDateTime &now);
};

} // namespace pelto::domain
