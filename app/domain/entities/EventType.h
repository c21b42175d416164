#pragma once

#include <QString>

#include <optional>

namespace pelto::domain {

// The kind of an activity event. Stored, sent and logged by member name.
enum class EventType { appSwitch, tabChange, idleStart, idleEnd };

inline QString nameOf(EventType value) {
    switch (value) {
    case EventType::appSwitch:
        return QStringLiteral("appSwitch");
    case EventType::tabChange:
        return QStringLiteral("tabChange");
    case EventType::idleStart:
        return QStringLiteral("idleStart");
    case EventType::idleEnd:
        return QStringLiteral("idleEnd");
    }
    return {};
}

inline std::optional<EventType> eventTypeFromName(const QString &name) {
    for (EventType v :
         {EventType::appSwitch, EventType::tabChange, EventType::idleStart, EventType::idleEnd}) {
        if (nameOf(v) == name)
            return v;
    }
    return std::nullopt;
}

} // namespace pelto::domain
