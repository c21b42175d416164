#pragma once

#include "domain/entities/DistractionReason.h"
#include "domain/entities/DistractionSeverity.h"

#include <QList>

namespace pelto::domain {

// What the distraction detector found: the reasons in the order of its checks and how severe
// they are together. A value; UI thread.
struct DistractionResult {
    bool isDistracted = false;
    QList<DistractionReason> reasons;
    DistractionSeverity severity = DistractionSeverity::soft;

    // The result for no events at all.
    static DistractionResult none() { return {}; }

    bool operator==(const DistractionResult &other) const = default;
};

} // namespace pelto::domain
