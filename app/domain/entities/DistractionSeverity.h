#pragma once

#include <QString>

#include <optional>

namespace pelto::domain {

// How strongly the user is distracted, in rising order. Stored, sent and logged by member name.
enum class DistractionSeverity { soft, medium, hard };

inline QString nameOf(DistractionSeverity value) {
    switch (value) {
    case DistractionSeverity::soft:
        return QStringLiteral("soft");
    case DistractionSeverity::medium:
        return QStringLiteral("medium");
    case DistractionSeverity::hard:
        return QStringLiteral("hard");
    }
    return {};
}

inline std::optional<DistractionSeverity> distractionSeverityFromName(const QString &name) {
    for (DistractionSeverity v :
         {DistractionSeverity::soft, DistractionSeverity::medium, DistractionSeverity::hard}) {
        if (nameOf(v) == name)
            return v;
    }
    return std::nullopt;
}

} // namespace pelto::domain
