#include "features/session_setup/SessionSetupModel.h"

#include "core/async/DetachedTask.h"
#include "core/services/AppIndexService.h"
#include "features/session_setup/SetupRules.h"

#include <exception>

namespace pelto::session_setup {

using presets::SessionPreset;

SessionSetupModel::SessionSetupModel(platform::Preferences *preferences, bool presetMode,
                                     QObject *parent)
    : QObject(parent)
    , m_store(preferences)
    , m_apps(this)
    , m_presets(this) {
    SessionSetupState initial;
    initial.presetMode = presetMode;
    // The last-used values fill the form; their name is not used.
    if (const std::optional<SessionPreset> last = m_store.lastUsed()) {
        initial.selectedMinutes = last->durationMinutes;
        initial.autoSuppress = last->autoSuppress;
        SetupRules::addAll(initial.selectedApps, last->focusApps);
    }
    m_state = std::move(initial);
    setPresetList(m_store.read());
}

QList<int> SessionSetupModel::durationOptions() const {
    return SetupRules::durationOptions();
}

QCoro::Task<void> SessionSetupModel::loadApps(services::AppIndexService *appIndex) {
    if (!appIndex) {
        SessionSetupState next = m_state;
        next.loadingApps = false;
        publish(std::move(next));
        co_return;
    }
    QPointer<SessionSetupModel> self(this);
    QPointer<services::AppIndexService> index(appIndex);
    QList<services::AppEntry> installed;
    QSet<QString> running;
    QString supportPath;
    try {
        installed = co_await index->getApps();
        if (!self || !index)
            co_return;
        running = co_await index->getRunningBundleIds();
        if (!self || !index)
            co_return;
        supportPath = co_await index->getAppSupportPath();
    } catch (const std::exception &e) {
        // The dialog works on without its panel.
        qInfo().noquote() << QStringLiteral("Ostrel: app list unavailable: ") +
                                 QString::fromUtf8(e.what());
        co_return;
    }
    if (!self)
        co_return;
    m_installed = std::move(installed);
    m_running = std::move(running);
    m_apps.setAppSupportPath(supportPath);
    SessionSetupState next = m_state;
    next.loadingApps = false;
    next.hasApps = !m_installed.isEmpty();
    next.appSupportPath = supportPath;
    publish(std::move(next));
    rearrange();
}

void SessionSetupModel::startLoadingApps(services::AppIndexService *appIndex) {
    async::startDetached(loadApps(appIndex), QStringLiteral("Ostrel: loading the app lists"));
}

void SessionSetupModel::selectDuration(int minutes) {
    SessionSetupState next = m_state;
    next.selectedMinutes = minutes;
    next.isCustom = false;
    publish(std::move(next));
}

void SessionSetupModel::openCustom() {
    SessionSetupState next = m_state;
    next.isCustom = true;
    next.customText.clear();
    publish(std::move(next));
}

void SessionSetupModel::setCustomText(const QString &text) {
    SessionSetupState next = m_state;
    next.customText = text;
    if (const std::optional<int> minutes = SetupRules::parseCustomMinutes(text))
        next.selectedMinutes = *minutes;
    publish(std::move(next));
}

void SessionSetupModel::closeCustom() {
    SessionSetupState next = m_state;
    next.isCustom = false;
    next.customText.clear();
    next.selectedMinutes = SessionSetupState::kDefaultMinutes;
    publish(std::move(next));
}

void SessionSetupModel::setAutoSuppress(bool on) {
    SessionSetupState next = m_state;
    next.autoSuppress = on;
    publish(std::move(next));
}

void SessionSetupModel::toggleApp(const QString &bundleId) {
    SessionSetupState next = m_state;
    SetupRules::toggle(next.selectedApps, bundleId);
    publish(std::move(next));
    rearrange();
}

void SessionSetupModel::setSearchQuery(const QString &query) {
    SessionSetupState next = m_state;
    next.searchQuery = query;
    publish(std::move(next));
    rearrange();
}

void SessionSetupModel::applyPreset(int index) {
    const QList<SessionPreset> &list = m_presets.presets();
    if (index < 0 || index >= list.size())
        return;
    const SessionPreset &preset = list.at(index);
    SessionSetupState next = m_state;
    next.selectedMinutes = preset.durationMinutes;
    next.autoSuppress = preset.autoSuppress;
    next.selectedApps.clear();
    SetupRules::addAll(next.selectedApps, preset.focusApps);
    publish(std::move(next));
    rearrange();
}

bool SessionSetupModel::begin(const QString &intention) {
    if (!SetupRules::canStart(m_state.selectedMinutes))
        return false;
    SessionPreset last;
    last.name = QString::fromLatin1(presets::PresetStore::kLastUsedName);
    last.durationMinutes = m_state.selectedMinutes;
    last.autoSuppress = m_state.autoSuppress;
    last.focusApps = m_state.selectedApps;
    m_store.setLastUsed(last);
    emit started(m_state.selectedMinutes, m_state.autoSuppress, intention.trimmed(),
                 m_state.selectedApps);
    return true;
}

bool SessionSetupModel::saveAsPreset(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    SessionPreset preset;
    preset.name = trimmed;
    preset.durationMinutes = m_state.selectedMinutes;
    preset.autoSuppress = m_state.autoSuppress;
    preset.focusApps = m_state.selectedApps;
    QList<SessionPreset> list = m_presets.presets();
    list.append(preset);
    m_store.write(list);
    setPresetList(std::move(list));
    return true;
}

bool SessionSetupModel::deletePreset(int index) {
    const QList<SessionPreset> &shown = m_presets.presets();
    if (index < 0 || index >= shown.size())
        return false;
    const SessionPreset confirmed = shown.at(index);
    QList<SessionPreset> list = shown;
    if (!presets::PresetStore::removeConfirmed(list, confirmed, index))
        return false;
    m_store.write(list);
    setPresetList(std::move(list));
    return true;
}

QString SessionSetupModel::deleteTitle(int index) const {
    const QList<SessionPreset> &list = m_presets.presets();
    if (index < 0 || index >= list.size())
        return {};
    return QStringLiteral("Delete \"%1\"?")
        .arg(presets::PresetListModel::label(list.at(index).name));
}

void SessionSetupModel::publish(SessionSetupState next) {
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

void SessionSetupModel::rearrange() {
    m_apps.setRows(
        SetupRules::arrange(m_installed, m_state.selectedApps, m_running, m_state.searchQuery));
}

void SessionSetupModel::setPresetList(QList<SessionPreset> list) {
    SessionSetupState next = m_state;
    next.presetCount = int(list.size());
    m_presets.setPresets(std::move(list));
    publish(std::move(next));
}

} // namespace pelto::session_setup
