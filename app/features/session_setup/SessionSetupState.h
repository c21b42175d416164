#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

namespace pelto::session_setup {

// The set-up dialog's form: the length, the custom entry, the switch, the chosen applications
// and the panel's search, plus what the views derive from them. Published by SessionSetupModel;
// the dialog binds to it and never writes it.
struct SessionSetupState {
    Q_GADGET
    QML_VALUE_TYPE(sessionSetupState)
    Q_PROPERTY(bool presetMode MEMBER presetMode)
    Q_PROPERTY(int selectedMinutes MEMBER selectedMinutes)
    Q_PROPERTY(bool isCustom MEMBER isCustom)
    Q_PROPERTY(QString customText MEMBER customText)
    Q_PROPERTY(bool autoSuppress MEMBER autoSuppress)
    Q_PROPERTY(QStringList selectedApps MEMBER selectedApps)
    Q_PROPERTY(QString searchQuery MEMBER searchQuery)
    Q_PROPERTY(bool loadingApps MEMBER loadingApps)
    Q_PROPERTY(bool hasApps MEMBER hasApps)
    Q_PROPERTY(int presetCount MEMBER presetCount)
    Q_PROPERTY(QString appSupportPath MEMBER appSupportPath)
    Q_PROPERTY(bool showAppPanel READ showAppPanel)
    Q_PROPERTY(int maxWidth READ maxWidth)
    Q_PROPERTY(bool showPresetChips READ showPresetChips)
    Q_PROPERTY(bool showBookmark READ showBookmark)
    Q_PROPERTY(int highlightedOption READ highlightedOption)
    Q_PROPERTY(int badgeCount READ badgeCount)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString subtitle READ subtitle)
    Q_PROPERTY(QString mainButtonText READ mainButtonText)
    Q_PROPERTY(bool canStart READ canStart)
    Q_PROPERTY(QString saveSummary READ saveSummary)
public:
    static constexpr int kDefaultMinutes = 25;

    bool presetMode = false;
    int selectedMinutes = kDefaultMinutes;
    bool isCustom = false;
    QString customText;
    bool autoSuppress = true;
    // Application ids in the order chosen, each once.
    QStringList selectedApps;
    QString searchQuery;
    // Set until the three application lists have arrived; stays set when one of them fails.
    bool loadingApps = true;
    // The installed list arrived and is not empty.
    bool hasApps = false;
    int presetCount = 0;
    QString appSupportPath;

    bool operator==(const SessionSetupState &other) const = default;

    bool showAppPanel() const { return !loadingApps && hasApps; }
    // The dialog is at most 620 wide with the application panel, 380 without.
    int maxWidth() const { return showAppPanel() ? 620 : 380; }
    bool showPresetChips() const { return presetCount > 0; }
    bool showBookmark() const { return presetCount == 0 && !presetMode; }
    // Index of the length chip drawn highlighted, -1 for none (custom entry open, or a length
    // that is none of the chips).
    int highlightedOption() const;
    // Chosen applications, also those the index does not know.
    int badgeCount() const { return int(selectedApps.size()); }
    QString title() const;
    QString subtitle() const;
    QString mainButtonText() const;
    // The length is long enough for the main button to start or store it.
    bool canStart() const;
    // The save-as-preset dialog's line: "25 min, 3 apps".
    QString saveSummary() const;
};

} // namespace pelto::session_setup

Q_DECLARE_METATYPE(pelto::session_setup::SessionSetupState)
