#pragma once

#include <pelto/Host.h>

#include <QMetaType>
#include <QString>

#include <optional>

namespace pelto::services {

// One installed application: its id and display name. Immutable value; any thread.
class AppEntry {
    Q_GADGET
    Q_PROPERTY(QString bundleId MEMBER bundleId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
public:
    QString bundleId;
    QString name;

    // {"bundleId": ..., "name": ...}, in that key order.
    Value toJson() const;
    // Requires both keys with text values; none otherwise.
    static std::optional<AppEntry> fromJson(const Value &json);

    friend bool operator==(const AppEntry &, const AppEntry &) = default;
};

} // namespace pelto::services

Q_DECLARE_METATYPE(pelto::services::AppEntry)
