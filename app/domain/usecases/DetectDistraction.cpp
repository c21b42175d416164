#include "domain/usecases/DetectDistraction.h"

namespace pelto::domain {

namespace {
bool focused(AppCategory c) {
    return c == AppCategory::work || c == AppCategory::study;
}
} // namespace

DistractionResult DetectDistraction::call(const QList<ActivityEvent> &events,
                                          const QDateTime &now) const {
    if (events.isEmpty())
        return DistractionResult::none();
    DistractionResult result;
    if (rapidSwitching(events, now))
        result.reasons << DistractionReason::rapidSwitching;
    if (microSessions(events, now))
        result.reasons << DistractionReason::microSessions;
    if (socialBounce(events, now))
        result.reasons << DistractionReason::socialBounce;
    if (privateSpike(events, now))
        result.reasons << DistractionReason::privateSpike;
    if (lateNightDrift(events, now))
        result.reasons << DistractionReason::lateNightDrift;
    result.isDistracted = !result.reasons.isEmpty();
    result.severity = result.reasons.size() >= 3   ? DistractionSeverity::hard
                      : result.reasons.size() == 2 ? DistractionSeverity::medium
                                                   : DistractionSeverity::soft;
    return result;
}

bool DetectDistraction::rapidSwitching(const QList<ActivityEvent> &events, const QDateTime &now) {
    const QDateTime since = now.addSecs(-kRapidSwitchWindowSeconds);
    int switches = 0;
    for (const ActivityEvent &e : events) {
        if (e.type == EventType::appSwitch && e.timestamp > since)
            ++switches;
    }
    return switches > kRapidSwitchMoreThan;
}

bool DetectDistraction::microSessions(const QList<ActivityEvent> &events, const QDateTime &now) {
    const QDateTime since = now.addSecs(-kMicroSessionWindowSeconds);
    int shortOnes = 0;
    for (const ActivityEvent &e : events) {
        if (e.timestamp > since && e.durationSeconds &&
            *e.durationSeconds < kMicroSessionMaxSeconds)
            ++shortOnes;
    }
    return shortOnes >= kMicroSessionsAtLeast;
}

bool DetectDistraction::socialBounce(const QList<ActivityEvent> &events, const QDateTime &now) {
    const QDateTime since = now.addSecs(-kSocialBounceWindowSeconds);
    QList<AppCategory> recent;
    for (const ActivityEvent &e : events) {
        if (e.timestamp > since)
            recent << e.category;
    }
    for (qsizetype i = 0; i + 2 < recent.size(); ++i) {
        if (focused(recent[i]) && recent[i + 1] == AppCategory::social && focused(recent[i + 2]))
            return true;
    }
    return false;
}

bool DetectDistraction::privateSpike(const QList<ActivityEvent> &events, const QDateTime &now) {
    const QDateTime since = now.addSecs(-kPrivateWindowSeconds);
    int count = 0;
    for (const ActivityEvent &e : events) {
        if (e.timestamp > since && e.isPrivate)
            ++count;
    }
    return count >= kPrivateEventsAtLeast;
}

bool DetectDistraction::lateNightDrift(const QList<ActivityEvent> &events, const QDateTime &now) {
    if (now.time().hour() > kLateNightLastHour)
        return false;
    const QDateTime since = now.addSecs(-kLateNightWindowSeconds);
    qint64 seconds = 0;
    for (const ActivityEvent &e : events) {
        if (e.timestamp > since && e.durationSeconds &&
            (e.category == AppCategory::social || e.category == AppCategory::entertainment))
            seconds += *e.durationSeconds;
    }
    return seconds >= kLateNightDriftAtLeastSeconds;
}

} // namespace pelto::domain
