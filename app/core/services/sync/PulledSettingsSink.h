#pragma once

#include "domain/entities/SettingsState.h"

#include <optional>

namespace pelto::sync {

// The columns of a user_settings row that passed their checks; an absent one keeps the local
// value.
struct PulledSettings {
    std::optional<int> nudgeSensitivity;
    std::optional<int> nudgeCooldownSeconds;
    std::optional<bool> notifySessionComplete;
    std::optional<bool> notifyDailySummary;
    std::optional<bool> notifyStreakReminders;
    std::optional<int> themeMode;

    bool operator==(const PulledSettings &) const = default;
};

// Where the settings sync hands the settings it pulls and reads the ones a delayed upload
// carries: the settings controller, which the sync itself must not know.
class PulledSettingsSink {
public:
    virtual ~PulledSettingsSink() = default;

    // The settings as they stand now.
    virtual domain::SettingsState currentSettings() const = 0;
    // Applies each present value as the user's own change would.
    virtual void applyPulledSettings(const PulledSettings &settings) = 0;
};

} // namespace pelto::sync
