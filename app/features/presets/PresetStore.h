#pragma once

#include "features/presets/SessionPreset.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelto::platform {
class Preferences;
}

namespace pelto::presets {

// Reads and writes the session presets and the set-up dialog's last-used values in the
// preferences store. Every change rewrites the whole "session_presets" list, so entries that do
// not decode disappear from storage at the next write. Holds no copy of its own; the store
// serves a write to every later read at once. UI thread.
class PresetStore {
public:
    static constexpr auto kPresetsKey = "session_presets";
    static constexpr auto kLastPresetKey = "last_session_preset";
    static constexpr auto kLastDurationKey = "last_session_duration";
    static constexpr auto kLastUsedName = "Last Used";

    // Without preferences every read is empty and every write is dropped.
    explicit PresetStore(platform::Preferences *preferences);

    // "Deep Work" 90, "Pomodoro" 25, "Reading" 45: the switch on, no applications.
    static QList<SessionPreset> builtIns();
    // Each entry decoded on its own; entries that fail are dropped, the others keep their order.
    static QList<SessionPreset> decode(const QStringList &entries);
    static QStringList encode(const QList<SessionPreset> &presets);

    // The stored list; absent (or stored as another type) reads as empty. The set-up dialog's
    // reading: it never seeds.
    QList<SessionPreset> read() const;
    // The presets strip's reading: when the key is absent, stores the built-ins and returns them.
    // An empty stored list stays empty.
    QList<SessionPreset> readOrSeed();
    void write(const QList<SessionPreset> &presets);

    // On a fresh read (seeding as the strip does): appends `preset` and stores the list.
    QList<SessionPreset> append(const SessionPreset &preset);
    // On a fresh read: puts `preset` in place of the first preset named `oldName`, or appends it
    // when none bears that name; stores the list.
    QList<SessionPreset> replaceNamed(const QString &oldName, const SessionPreset &preset);
    // On a fresh read: removes the preset the user confirmed, shown at `position` when the
    // confirmation opened. See removeConfirmed(). Stores the list only when one was removed.
    bool remove(const SessionPreset &confirmed, int position);

    // Removes from `presets` the entry at `position` when it still equals `confirmed`, else the
    // first entry equal to it; when none equals it, nothing. A position is never trusted on its
    // own: the list may have changed since the user saw it.
    static bool removeConfirmed(QList<SessionPreset> &presets, const SessionPreset &confirmed,
                                int position);

    // "last_session_preset" decoded with the same rules as the list; none when absent or bad.
    std::optional<SessionPreset> lastUsed() const;
    void setLastUsed(const SessionPreset &preset);
    void setLastDuration(int minutes);

private:
    QPointer<platform::Preferences> m_preferences;
};

} // namespace pelto::presets
