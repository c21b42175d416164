#include "core/services/tracking/TrackingServiceState.h"

namespace pelto::tracking {

TrackingServiceState TrackingServiceState::copyWith(const Changes &changes) const {
    TrackingServiceState next = *this;
    if (changes.isTracking)
        next.isTracking = *changes.isTracking;
    if (changes.switchCount)
        next.switchCount = *changes.switchCount;
    if (changes.focusMinutes)
        next.focusMinutes = *changes.focusMinutes;
    if (changes.activeApp)
        next.activeApp = changes.activeApp;
    if (changes.activeAppName)
        next.activeAppName = changes.activeAppName;
    if (changes.activeWindowTitle)
        next.activeWindowTitle = changes.activeWindowTitle;
    if (changes.recentApps)
        next.recentApps = *changes.recentApps;
    if (changes.appSwitchCounts)
        next.appSwitchCounts = *changes.appSwitchCounts;
    if (changes.currentScore)
        next.currentScore = changes.currentScore;
    return next;
}

QVariantMap TrackingServiceState::appSwitchCountsMap() const {
    QVariantMap out;
    for (auto it = appSwitchCounts.cbegin(); it != appSwitchCounts.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QString TrackingServiceState::focusStateName() const {
    return currentScore ? domain::nameOf(currentScore->state) : QStringLiteral("unknown");
}

} // namespace pelto::tracking
