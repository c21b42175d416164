#include "features/presets/PresetsStripController.h"

#include "core/services/AppIcons.h"
#include "core/services/AppIndexService.h"
#include "core/services/tracking/TrackedSession.h"

namespace pelto::presets {

PresetsStripController::PresetsStripController(platform::Preferences *preferences,
                                               tracking::TrackedSession *session,
                                               services::AppIndexService *appIndex, QObject *parent)
    : QObject(parent)
    , m_store(preferences)
    , m_session(session)
    , m_appIndex(appIndex)
    , m_model(this) {
    reload();
}

QCoro::Task<void> PresetsStripController::loadAppSupportPath() {
    if (!m_appIndex)
        co_return;
    QPointer<PresetsStripController> self(this);
    const QString path = co_await m_appIndex->getAppSupportPath();
    if (!self || path.isEmpty())
        co_return;
    PresetsStripState next = m_state;
    next.appSupportPath = path;
    publish(std::move(next));
}

void PresetsStripController::reload() {
    m_model.setPresets(m_store.readOrSeed());
}

void PresetsStripController::play(int index) {
    const std::optional<SessionPreset> preset = cached(index);
    if (!preset || !m_session)
        return;
    m_store.setLastDuration(preset->durationMinutes);
    m_session->startSession(preset->durationMinutes, preset->autoSuppress, preset->focusApps,
                            QVariant(preset->name));
}

void PresetsStripController::beginEdit(int index) {
    m_editing = cached(index);
    if (!m_editing)
        return;
    m_store.setLastUsed(*m_editing);
    PresetsStripState next = m_state;
    next.editingIndex = index;
    publish(std::move(next));
}

void PresetsStripController::cancelEdit() {
    // The stored pre-fill keeps the preset opened for editing.
    m_editing.reset();
    PresetsStripState next = m_state;
    next.editingIndex = -1;
    publish(std::move(next));
}

void PresetsStripController::finishEdit(int minutes, bool autoSuppress, const QString &name,
                                        const QStringList &focusApps) {
    if (!m_editing)
        return;
    const QString oldName = m_editing->name;
    SessionPreset edited;
    const QString trimmed = name.trimmed();
    edited.name = trimmed.isEmpty() ? oldName : trimmed;
    edited.durationMinutes = minutes;
    edited.autoSuppress = autoSuppress;
    edited.focusApps = focusApps;
    m_model.setPresets(m_store.replaceNamed(oldName, edited));
    cancelEdit();
}

void PresetsStripController::createPreset(int minutes, bool autoSuppress, const QString &name,
                                          const QStringList &focusApps) {
    SessionPreset preset;
    const QString trimmed = name.trimmed();
    preset.name = trimmed.isEmpty() ? QString::fromLatin1(kNewPresetName) : trimmed;
    preset.durationMinutes = minutes;
    preset.autoSuppress = autoSuppress;
    preset.focusApps = focusApps;
    m_model.setPresets(m_store.append(preset));
}

bool PresetsStripController::deletePreset(int position) {
    const std::optional<SessionPreset> confirmed = cached(position);
    if (!confirmed)
        return false;
    const bool removed = m_store.remove(*confirmed, position);
    reload();
    return removed;
}

QString PresetsStripController::deleteTitle(int position) const {
    const std::optional<SessionPreset> preset = cached(position);
    if (!preset)
        return {};
    return QStringLiteral("Delete \"%1\"?").arg(PresetListModel::label(preset->name));
}

bool PresetsStripController::canScrollRight(double offset, double maxOffset) const {
    return offset < maxOffset - 10;
}

QUrl PresetsStripController::iconUrl(const QString &bundleId) const {
    return services::AppIcons::iconUrl(m_state.appSupportPath, bundleId);
}

PresetIconGrid PresetsStripController::iconGrid(int appCount) const {
    return PresetIconGrid::forApps(appCount);
}

void PresetsStripController::publish(PresetsStripState next) {
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

std::optional<SessionPreset> PresetsStripController::cached(int index) const {
    const QList<SessionPreset> &presets = m_model.presets();
    if (index < 0 || index >= presets.size())
        return std::nullopt;
    return presets.at(index);
}

} // namespace pelto::presets
