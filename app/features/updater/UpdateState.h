#pragma once

#include <QMetaType>
#include <QString>
#include <QtQmlIntegration>

#include <optional>

namespace pelto::updater {

// What the App knows of an application update: the host reported one as ready (and its version)
// and whether the user closed the notice. Both flags only ever turn on during a run. Published
// by UpdateController; read by the sidebar's update banner.
struct UpdateState {
    Q_GADGET
    QML_VALUE_TYPE(updateState)
    Q_PROPERTY(bool updateReady MEMBER updateReady)
    Q_PROPERTY(bool hasNewVersion READ hasNewVersion)
    Q_PROPERTY(QString newVersion READ newVersionText)
    Q_PROPERTY(bool dismissed MEMBER dismissed)
public:
    bool updateReady = false;
    std::optional<QString> newVersion;
    bool dismissed = false;

    // An absent field keeps its value.
    struct Changes {
        std::optional<bool> updateReady = std::nullopt;
        std::optional<QString> newVersion = std::nullopt;
        std::optional<bool> dismissed = std::nullopt;
    };
    UpdateState copyWith(const Changes &changes) const;

    bool operator==(const UpdateState &other) const = default;

    bool hasNewVersion() const { return newVersion.has_value(); }
    QString newVersionText() const { return newVersion.value_or(QString()); }
};

} // namespace pelto::updater

Q_DECLARE_METATYPE(pelto::updater::UpdateState)
