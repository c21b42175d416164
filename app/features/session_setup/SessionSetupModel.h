#pragma once

#include "core/services/AppEntry.h"
#include "features/presets/PresetListModel.h"
#include "features/presets/PresetStore.h"
#include "features/session_setup/SessionSetupState.h"
#include "features/session_setup/SetupAppListModel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQmlIntegration>

namespace pelto::platform {
class Preferences;
}
namespace pelto::services {
class AppIndexService;
}

namespace pelto::session_setup {

// The deep-work session set-up dialog's model: the form, the presets offered as fills (read once
// at opening; the dialog's own saves and deletions update them and the stored list together) and
// the installed and running applications (fetched once at opening). It only collects values:
// `started` hands them to whoever opened the dialog, which starts the session or stores the
// preset. Lives as long as the dialog; UI thread.
class SessionSetupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dialog's opener builds its model")
    Q_PROPERTY(pelto::session_setup::SessionSetupState state READ state NOTIFY stateChanged)
    Q_PROPERTY(pelto::session_setup::SetupAppListModel *apps READ apps CONSTANT)
    Q_PROPERTY(pelto::presets::PresetListModel *presets READ presets CONSTANT)
    Q_PROPERTY(QList<int> durationOptions READ durationOptions CONSTANT)
public:
    // Pre-fills from the last-used values and reads the presets. Without preferences nothing is
    // read or stored. The preferences must outlive the model.
    SessionSetupModel(platform::Preferences *preferences, bool presetMode,
                      QObject *parent = nullptr);

    const SessionSetupState &state() const { return m_state; }
    SetupAppListModel *apps() { return &m_apps; }
    presets::PresetListModel *presets() { return &m_presets; }
    QList<int> durationOptions() const;
    const QList<services::AppEntry> &installedApps() const { return m_installed; }

    // Asks the index, one after the other, for the installed applications, the running ones and
    // the icon folder. Without an index the dialog goes on without its panel; when one of the
    // three fails it stays "loading" and without the panel.
    QCoro::Task<void> loadApps(services::AppIndexService *appIndex);
    // As loadApps, for a caller that does not wait (the view).
    void startLoadingApps(services::AppIndexService *appIndex);

    Q_INVOKABLE void selectDuration(int minutes);
    // Opens the custom entry, emptied; the length stays until a number is typed.
    Q_INVOKABLE void openCustom();
    // Each change of the custom entry's text.
    Q_INVOKABLE void setCustomText(const QString &text);
    // Closes the custom entry and goes back to 25 minutes.
    Q_INVOKABLE void closeCustom();
    Q_INVOKABLE void setAutoSuppress(bool on);
    Q_INVOKABLE void toggleApp(const QString &bundleId);
    Q_INVOKABLE void setSearchQuery(const QString &query);
    // Fills the length, the switch and the applications from the preset at `index`; the custom
    // entry and the intention stay.
    Q_INVOKABLE void applyPreset(int index);

    // The main button (and Enter): below 5 minutes nothing happens and false comes back;
    // otherwise the values are remembered as the last used and `started` carries them.
    Q_INVOKABLE bool begin(const QString &intention);

    // Appends the form as a preset named `name` (trimmed; an empty name does nothing and gives
    // false) and stores the list.
    Q_INVOKABLE bool saveAsPreset(const QString &name);
    // After the user confirmed deleting the chip at `index`: removes that preset only if it is
    // still there (at that place, else its first exact copy) and stores the list.
    Q_INVOKABLE bool deletePreset(int index);
    Q_INVOKABLE QString deleteTitle(int index) const;

signals:
    void stateChanged();
    // The values to start a session or store a preset with; the intention trimmed, possibly
    // empty; the applications in the order chosen.
    void started(int minutes, bool autoSuppress, const QString &intention,
                 const QStringList &focusApps);

private:
    void publish(SessionSetupState next);
    void rearrange();
    void setPresetList(QList<presets::SessionPreset> presets);

    presets::PresetStore m_store;
    SetupAppListModel m_apps;
    presets::PresetListModel m_presets;
    QList<services::AppEntry> m_installed;
    QSet<QString> m_running;
    SessionSetupState m_state;
};

} // namespace pelto::session_setup
