#pragma once

#include <QString>

#include <optional>

namespace pelto::domain {

// The band a focus score falls in. Stored, sent and logged by member name.
enum class FocusState { deep, stable, fragmented, distracted };

inline QString nameOf(FocusState value) {
    switch (value) {
    case FocusState::deep:
        return QStringLiteral("deep");
    case FocusState::stable:
        return QStringLiteral("stable");
    case FocusState::fragmented:
        return QStringLiteral("fragmented");
    case FocusState::distracted:
        return QStringLiteral("distracted");
    }
    return {};
}

inline std::optional<FocusState> focusStateFromName(const QString &name) {
    for (FocusState v :
         {FocusState::deep, FocusState::stable, FocusState::fragmented, FocusState::distracted}) {
        if (nameOf(v) == name)
            return v;
    }
    return std::nullopt;
}

} // namespace pelto::domain
