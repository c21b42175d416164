#pragma once

#include "features/settings/SettingsPageState.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQmlIntegration>

#include <chrono>
#include <memory>

namespace pelto::platform {
class Clock;
class Timer;
} // namespace pelto::platform

namespace pelto::settings {

class SettingsController;

// The settings page's own part: the transient message that tells how an export, the login item
// or "Delete All Data" ended, gone again after a few seconds on the App's clock, and the wording
// of the linked-device rows. The settings themselves stay with the settings controller. One per
// shown page, owned by it, so an outcome that arrives after the page went is shown nowhere. UI
// thread.
class SettingsPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The registry builds the settings page's controller")
    Q_PROPERTY(pelto::settings::SettingsPageState state READ state NOTIFY stateChanged)
public:
    // How long a message stays.
    static constexpr std::chrono::seconds kMessageDuration{4};

    // The settings controller and the clock must outlive the page's controller.
    SettingsPageController(SettingsController *settings, platform::Clock *clock,
                           QObject *parent = nullptr);
    ~SettingsPageController() override;

    const SettingsPageState &state() const { return m_state; }

    // Starts the export unless one of this page runs; its outcome becomes the message
    // ("Exported to <path>", "Export failed: <error>", nothing when the save dialog was
    // cancelled).
    Q_INVOKABLE void exportData();

    // A linked device's row: a laptop for "macos", a phone otherwise; the label is
    // "device_name" (a computer's host name), or without one "Computer" for "macos" and "iPhone"
    // for any other type; the value is "Computer" for "macos" (the wire's name for a desktop
    // device, which means nothing to a person here) and otherwise the type in upper case,
    // "UNKNOWN" without one.
    Q_INVOKABLE static QString deviceIcon(const QVariantMap &device);
    Q_INVOKABLE static QString deviceLabel(const QVariantMap &device);
    Q_INVOKABLE static QString deviceTypeLabel(const QVariantMap &device);

signals:
    void stateChanged();

private:
    void finishExport(const QString &message);
    void showMessage(const QString &message);
    void publish(SettingsPageState next);

    QPointer<SettingsController> m_settings;
    std::unique_ptr<platform::Timer> m_messageTimer;
    SettingsPageState m_state;
};

} // namespace pelto::settings
