#pragma once

#include <QString>

#include <optional>

namespace pelto::domain {

// Why the detector judged the user distracted; the order is the order of its checks. Stored, sent
// and logged by member name.
enum class DistractionReason {
    rapidSwitching,
    microSessions,
    socialBounce,
    privateSpike,
    lateNightDrift
};

inline QString nameOf(DistractionReason value) {
    switch (value) {
    case DistractionReason::rapidSwitching:
        return QStringLiteral("rapidSwitching");
    case DistractionReason::microSessions:
        return QStringLiteral("microSessions");
    case DistractionReason::socialBounce:
        return QStringLiteral("socialBounce");
    case DistractionReason::privateSpike:
        return QStringLiteral("privateSpike");
    case DistractionReason::lateNightDrift:
        return QStringLiteral("lateNightDrift");
    }
    return {};
}

inline std::optional<DistractionReason> distractionReasonFromName(const QString &name) {
    for (DistractionReason v : {DistractionReason::rapidSwitching, DistractionReason::microSessions,
                                DistractionReason::socialBounce, DistractionReason::privateSpike,
                                DistractionReason::lateNightDrift}) {
        if (nameOf(v) == name)
            return v;
    }
    return std::nullopt;
}

} // namespace pelto::domain
