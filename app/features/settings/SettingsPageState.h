#pragma once

#include <QMetaType>
#include <QString>
#include <QtQmlIntegration>

namespace pelto::settings {

// What the settings page shows of its own: the transient message at its bottom (empty for none)
// and whether an export it started is still running. Published by SettingsPageController.
struct SettingsPageState {
    Q_GADGET
    QML_VALUE_TYPE(settingsPageState)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(bool exporting MEMBER exporting)
public:
    QString message;
    bool exporting = false;

    bool operator==(const SettingsPageState &other) const = default;
};

} // namespace pelto::settings

Q_DECLARE_METATYPE(pelto::settings::SettingsPageState)
