#include "features/presets/PresetStore.h"

#include "core/platform/Preferences.h"

namespace pelto::presets {

namespace {
const QString kPresets = QString::fromLatin1(PresetStore::kPresetsKey);

SessionPreset builtIn(const char *name, int minutes) {
    SessionPreset preset;
    preset.name = QString::fromLatin1(name);
    preset.durationMinutes = minutes;
    return preset;
}
} // namespace

PresetStore::PresetStore(platform::Preferences *preferences)
    : m_preferences(preferences) {}

QList<SessionPreset> PresetStore::builtIns() {
    return {builtIn("Deep Work", 90), builtIn("Pomodoro", 25), builtIn("Reading", 45)};
}

QList<SessionPreset> PresetStore::decode(const QStringList &entries) {
    QList<SessionPreset> out;
    for (const QString &entry : entries) {
        if (std::optional<SessionPreset> preset = SessionPreset::fromJsonText(entry))
            out.append(std::move(*preset));
    }
    return out;
}

QStringList PresetStore::encode(const QList<SessionPreset> &presets) {
    QStringList out;
    out.reserve(presets.size());
    for (const SessionPreset &preset : presets)
        out.append(preset.toJsonText());
    return out;
}

QList<SessionPreset> PresetStore::read() const {
    if (!m_preferences)
        return {};
    return decode(m_preferences->getStringList(kPresets).value_or(QStringList()));
}

QList<SessionPreset> PresetStore::readOrSeed() {
    if (!m_preferences)
        return {};
    const std::optional<QStringList> stored = m_preferences->getStringList(kPresets);
    if (!stored) {
        const QList<SessionPreset> seeded = builtIns();
        write(seeded);
        return seeded;
    }
    return decode(*stored);
}

void PresetStore::write(const QList<SessionPreset> &presets) {
    if (m_preferences)
        m_preferences->setStringList(kPresets, encode(presets));
}

QList<SessionPreset> PresetStore::append(const SessionPreset &preset) {
    QList<SessionPreset> presets = readOrSeed();
    presets.append(preset);
    write(presets);
    return presets;
}

QList<SessionPreset> PresetStore::replaceNamed(const QString &oldName,
                                               const SessionPreset &preset) {
    QList<SessionPreset> presets = readOrSeed();
    const auto it = std::find_if(presets.begin(), presets.end(),
                                 [&](const SessionPreset &p) { return p.name == oldName; });
    if (it == presets.end())
        presets.append(preset);
    else
        *it = preset;
    write(presets);
    return presets;
}

bool PresetStore::remove(const SessionPreset &confirmed, int position) {
    QList<SessionPreset> presets = readOrSeed();
    if (!removeConfirmed(presets, confirmed, position))
        return false;
    write(presets);
    return true;
}

bool PresetStore::removeConfirmed(QList<SessionPreset> &presets, const SessionPreset &confirmed,
                                  int position) {
    if (position >= 0 && position < presets.size() && presets.at(position) == confirmed) {
        presets.removeAt(position);
        return true;
    }
    const qsizetype found = presets.indexOf(confirmed);
    if (found < 0)
        return false;
    presets.removeAt(found);
    return true;
}

std::optional<SessionPreset> PresetStore::lastUsed() const {
    if (!m_preferences)
        return std::nullopt;
    const std::optional<QString> text =
        m_preferences->getString(QString::fromLatin1(kLastPresetKey));
    if (!text)
        return std::nullopt;
    return SessionPreset::fromJsonText(*text);
}

void PresetStore::setLastUsed(const SessionPreset &preset) {
    if (m_preferences)
        m_preferences->setString(QString::fromLatin1(kLastPresetKey), preset.toJsonText());
}

void PresetStore::setLastDuration(int minutes) {
    if (m_preferences)
        m_preferences->setInt(QString::fromLatin1(kLastDurationKey), minutes);
}

} // namespace pelto::presets
