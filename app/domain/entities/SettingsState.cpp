#include "domain/entities/SettingsState.h"

namespace pelto::domain {

SettingsState SettingsState::copyWith(const Changes &changes) const {
    SettingsState next = *this;
    next.launchAtLogin = changes.launchAtLogin.value_or(launchAtLogin);
    next.showMenuBar = changes.showMenuBar.value_or(showMenuBar);
    next.nudgeSensitivity = changes.nudgeSensitivity.value_or(nudgeSensitivity);
    next.nudgeCooldownSeconds = changes.nudgeCooldownSeconds.value_or(nudgeCooldownSeconds);
    next.notifySessionComplete = changes.notifySessionComplete.value_or(notifySessionComplete);
    next.notifyDailySummary = changes.notifyDailySummary.value_or(notifyDailySummary);
    next.notifyStreakReminders = changes.notifyStreakReminders.value_or(notifyStreakReminders);
    next.themeMode = changes.themeMode.value_or(themeMode);
    if (changes.clearSyncError)
        next.syncError.reset();
    else if (changes.syncError)
        next.syncError = changes.syncError;
    return next;
}

} // namespace pelto::domain
