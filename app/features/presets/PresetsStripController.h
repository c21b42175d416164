#pragma once

#include "features/presets/PresetIconGrid.h"
#include "features/presets/PresetListModel.h"
#include "features/presets/PresetStore.h"
#include "features/presets/PresetsStripState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQmlIntegration>

#include <optional>

namespace pelto::platform {
class Preferences;
}
namespace pelto::services {
class AppIndexService;
}
namespace pelto::tracking {
class TrackedSession;
}

namespace pelto::presets {

// The home page's presets strip: the cards (read from the store at creation and after each of
// its own changes, cached in between), playing a preset, and the outcome of the set-up dialog
// opened to create or edit one. Edits and deletions work on a fresh read of the stored list, as
// the set-up dialog may have changed it meanwhile. Created and disposed with the home page; UI
// thread.
class PresetsStripController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home page builds its presets strip")
    Q_PROPERTY(pelto::presets::PresetsStripState state READ state NOTIFY stateChanged)
    Q_PROPERTY(pelto::presets::PresetListModel *presets READ presets CONSTANT)
public:
    static constexpr auto kNewPresetName = "Session";

    // `session` starts the played presets; without it play does nothing. Without an app index
    // the cards show generic icons. Each given object must outlive the controller.
    PresetsStripController(platform::Preferences *preferences, tracking::TrackedSession *session,
                           services::AppIndexService *appIndex, QObject *parent = nullptr);

    const PresetsStripState &state() const { return m_state; }
    PresetListModel *presets() { return &m_model; }

    // Asks the app index for the icon folder; done at creation by whoever builds the strip.
    QCoro::Task<void> loadAppSupportPath();

    // Re-reads the stored list (seeding the built-ins when the key is absent).
    Q_INVOKABLE void reload();
    // Starts a session from the preset at `index` at once and remembers its length for the
    // menu bar's start.
    Q_INVOKABLE void play(int index);
    // Remembers the preset at `index` as the one being edited and as the set-up dialog's
    // pre-fill.
    Q_INVOKABLE void beginEdit(int index);
    Q_INVOKABLE void cancelEdit();
    // The set-up dialog's values for the preset being edited: replaces the first stored preset
    // with its old name (or appends when none has it). An empty name keeps the old one.
    Q_INVOKABLE void finishEdit(int minutes, bool autoSuppress, const QString &name,
                                const QStringList &focusApps);
    // The set-up dialog's values for a new preset, appended; an empty name stores "Session".
    Q_INVOKABLE void createPreset(int minutes, bool autoSuppress, const QString &name,
                                  const QStringList &focusApps);
    // After the user confirmed deleting the card at `position`: removes that preset from the
    // stored list only if it is still there (see PresetStore::removeConfirmed).
    Q_INVOKABLE bool deletePreset(int position);
    // "Delete "<name>"?" for the card at `position`, its name shortened as on the card.
    Q_INVOKABLE QString deleteTitle(int position) const;

    // The fade over the row's right edge shows while the row can still scroll more than 10 px.
    Q_INVOKABLE bool canScrollRight(double offset, double maxOffset) const;

    Q_INVOKABLE QUrl iconUrl(const QString &bundleId) const;
    Q_INVOKABLE pelto::presets::PresetIconGrid iconGrid(int appCount) const;

signals:
    void stateChanged();

private:
    void publish(PresetsStripState next);
    std::optional<SessionPreset> cached(int index) const;

    PresetStore m_store;
    tracking::TrackedSession *m_session;
    QPointer<services::AppIndexService> m_appIndex;
    PresetListModel m_model;
    std::optional<SessionPreset> m_editing;
    PresetsStripState m_state;
};

} // namespace pelto::presets
