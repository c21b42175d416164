#pragma once

#include <QMetaType>
#include <QtQmlIntegration>

#include <optional>

namespace pelto::home {

// The home controller's mirror of the tracking engine: whether it tracks and today's tracked
// minutes. Published by HomeController; the page watches it but shows neither value.
struct HomeState {
    Q_GADGET
    QML_VALUE_TYPE(homeState)
    Q_PROPERTY(bool isTracking MEMBER isTracking)
    Q_PROPERTY(int focusMinutes MEMBER focusMinutes)
public:
    bool isTracking = false;
    int focusMinutes = 0;

    struct Changes {
        std::optional<bool> isTracking = std::nullopt;
        std::optional<int> focusMinutes = std::nullopt;
    };
    HomeState copyWith(const Changes &changes) const {
        HomeState next = *this;
        if (changes.isTracking)
            next.isTracking = *changes.isTracking;
        if (changes.focusMinutes)
            next.focusMinutes = *changes.focusMinutes;
        return next;
    }

    bool operator==(const HomeState &other) const = default;
};

} // namespace pelto::home

Q_DECLARE_METATYPE(pelto::home::HomeState)
