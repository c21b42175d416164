#include "features/settings/SettingsPageController.h"

#include "core/platform/Clock.h"
#include "features/settings/SettingsController.h"

namespace pelto::settings {

namespace {

QString deviceType(const QVariantMap &device) {
    const QVariant type = device.value(QStringLiteral("device_type"));
    return type.typeId() == QMetaType::QString ? type.toString() : QString();
}

bool isComputer(const QVariantMap &device) {
    return deviceType(device) == QLatin1String("macos");
}

} // namespace

SettingsPageController::SettingsPageController(SettingsController *settings, platform::Clock *clock,
                                               QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_messageTimer(clock->createTimer()) {
    connect(m_messageTimer.get(), &platform::Timer::timeout, this, [this] {
        SettingsPageState next = m_state;
        next.message.clear();
        publish(next);
    });
    connect(settings, &SettingsController::exportFinished, this,
            [this](const QString &path) { finishExport(QStringLiteral("Exported to ") + path); });
    connect(settings, &SettingsController::exportCancelled, this,
            [this] { finishExport(QString()); });
    connect(settings, &SettingsController::exportFailed, this, [this](const QString &error) {
        finishExport(QStringLiteral("Export failed: ") + error);
    });
    connect(settings, &SettingsController::launchAtLoginFailed, this,
            &SettingsPageController::showMessage);
    connect(settings, &SettingsController::deleteFailed, this,
            &SettingsPageController::showMessage);
}

SettingsPageController::~SettingsPageController() = default;

void SettingsPageController::exportData() {
    if (m_state.exporting || !m_settings)
        return;
    SettingsPageState next = m_state;
    next.exporting = true;
    publish(next);
    m_settings->exportData();
}

QString SettingsPageController::deviceIcon(const QVariantMap &device) {
    return isComputer(device) ? QStringLiteral("laptop_mac") : QStringLiteral("smartphone");
}

QString SettingsPageController::deviceLabel(const QVariantMap &device) {
    const QVariant name = device.value(QStringLiteral("device_name"));
    // An empty name would leave the row without a label; it reads like no name.
    if (name.typeId() == QMetaType::QString && !name.toString().trimmed().isEmpty())
        return name.toString();
    return isComputer(device) ? QStringLiteral("Computer") : QStringLiteral("iPhone");
}

QString SettingsPageController::deviceTypeLabel(const QVariantMap &device) {
    // "macos" is what the phone reads on the wire; a person reads what the machine is.
    if (isComputer(device))
        return QStringLiteral("Computer");
    const QString type = deviceType(device);
    return (type.isEmpty() ? QStringLiteral("unknown") : type).toUpper();
}

void SettingsPageController::finishExport(const QString &message) {
    SettingsPageState next = m_state;
    next.exporting = false;
    publish(next);
    if (!message.isEmpty())
        showMessage(message);
}

void SettingsPageController::showMessage(const QString &message) {
    SettingsPageState next = m_state;
    next.message = message;
    publish(next);
    m_messageTimer->start(kMessageDuration, false);
}

void SettingsPageController::publish(SettingsPageState next) {
    if (next == m_state)
        return;
    m_state = next;
    emit stateChanged();
}

} // namespace pelto::settings
