#pragma once

#include "domain/entities/AppCategory.h"
#include "domain/entities/EventType.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::domain {

// One activity event as live tracking sees it, from the agent's rows to the tracking service.
// A value: copy it and change a field to make a variant. UI thread.
struct ActivityEvent {
    QString id;
    QDateTime timestamp;
    EventType type = EventType::appSwitch;
    QString appBundleId;
    std::optional<QString> windowTitle;
    std::optional<QString> url;
    std::optional<QString> domain;
    bool isPrivate = false;
    AppCategory category = AppCategory::unknown;
    std::optional<qint64> durationSeconds;

    bool operator==(const ActivityEvent &other) const = default;
    QString toString() const;
};

size_t qHash(const ActivityEvent &event, size_t seed = 0);

} // namespace pelto::domain
