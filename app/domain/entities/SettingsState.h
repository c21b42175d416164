#pragma once

#include <QMetaType>
#include <QString>
#include <QtQmlIntegration>

#include <optional>

namespace pelto::domain {

// The user's preferences as one immutable snapshot, published by SettingsController and read by
// the settings page, the tracking engine (the nudge cooldown), the settings sync and the
// notification schedule. Changes go through copyWith.
struct SettingsState {
    Q_GADGET
    QML_VALUE_TYPE(settingsState)
    Q_PROPERTY(bool launchAtLogin MEMBER launchAtLogin)
    Q_PROPERTY(bool showMenuBar MEMBER showMenuBar)
    // 0 "Gentle", 1 "Balanced", 2 "Strict".
    Q_PROPERTY(int nudgeSensitivity MEMBER nudgeSensitivity)
    Q_PROPERTY(int nudgeCooldownSeconds MEMBER nudgeCooldownSeconds)
    Q_PROPERTY(bool notifySessionComplete MEMBER notifySessionComplete)
    Q_PROPERTY(bool notifyDailySummary MEMBER notifyDailySummary)
    Q_PROPERTY(bool notifyStreakReminders MEMBER notifyStreakReminders)
    Q_PROPERTY(int themeMode MEMBER themeMode)
    Q_PROPERTY(bool hasSyncError READ hasSyncError)
    // Empty without an error.
    Q_PROPERTY(QString syncError READ syncErrorText)
public:
    bool launchAtLogin = true;
    bool showMenuBar = true;
    int nudgeSensitivity = 1;
    int nudgeCooldownSeconds = 30;
    bool notifySessionComplete = true;
    bool notifyDailySummary = true;
    bool notifyStreakReminders = false;
    int themeMode = 0;
    // The last failure to hand the settings to the cloud push; never stored.
    std::optional<QString> syncError;

    // An absent field keeps its value; clearSyncError wins over a given syncError.
    struct Changes {
        std::optional<bool> launchAtLogin = std::nullopt;
        std::optional<bool> showMenuBar = std::nullopt;
        std::optional<int> nudgeSensitivity = std::nullopt;
        std::optional<int> nudgeCooldownSeconds = std::nullopt;
        std::optional<bool> notifySessionComplete = std::nullopt;
        std::optional<bool> notifyDailySummary = std::nullopt;
        std::optional<bool> notifyStreakReminders = std::nullopt;
        std::optional<int> themeMode = std::nullopt;
        std::optional<QString> syncError = std::nullopt;
        bool clearSyncError = false;
    };
    SettingsState copyWith(const Changes &changes) const;

    bool operator==(const SettingsState &other) const = default;

    bool hasSyncError() const { return syncError.has_value(); }
    QString syncErrorText() const { return syncError.value_or(QString()); }
};

} // namespace pelto::domain

Q_DECLARE_METATYPE(pelto::domain::SettingsState)
