#include "features/session_setup/SessionSetupState.h"

#include "features/session_setup/SetupRules.h"

namespace pelto::session_setup {

int SessionSetupState::highlightedOption() const {
    if (isCustom)
        return -1;
    return int(SetupRules::durationOptions().indexOf(selectedMinutes));
}

QString SessionSetupState::title() const {
    return presetMode ? QStringLiteral("New Preset") : QStringLiteral("Start Deep Session");
}

QString SessionSetupState::subtitle() const {
    return presetMode ? QStringLiteral("Configure and save a preset.")
                      : QStringLiteral("Set your intention and lock in.");
}

QString SessionSetupState::mainButtonText() const {
    return presetMode ? QStringLiteral("Save Preset") : QStringLiteral("Begin");
}

bool SessionSetupState::canStart() const {
    return SetupRules::canStart(selectedMinutes);
}

QString SessionSetupState::saveSummary() const {
    return QStringLiteral("%1 min, %2 apps").arg(selectedMinutes).arg(selectedApps.size());
}

} // namespace pelto::session_setup
