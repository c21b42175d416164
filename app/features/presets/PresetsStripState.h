#pragma once

#include <QMetaType>
#include <QString>
#include <QtQmlIntegration>

namespace pelto::presets {

// What the home page's presets strip shows besides its cards (which are in the controller's
// model): the folder of the application icons, once the app index has named it, and the preset
// open for editing. Published by PresetsStripController.
struct PresetsStripState {
    Q_GADGET
    QML_VALUE_TYPE(presetsStripState)
    Q_PROPERTY(QString appSupportPath MEMBER appSupportPath)
    // Position of the preset whose edit dialog is open, -1 while none is.
    Q_PROPERTY(int editingIndex MEMBER editingIndex)
public:
    QString appSupportPath;
    int editingIndex = -1;

    bool operator==(const PresetsStripState &other) const = default;
};

} // namespace pelto::presets

Q_DECLARE_METATYPE(pelto::presets::PresetsStripState)
