#pragma once

#include "domain/entities/FocusScore.h"

namespace pelto::domain {

// The focus-score formula: 100 less penalties for switches, social minutes, micro sessions and
// late-night minutes, clamped to 0..100 and banded into a state. Stateless.
class CalculateFocusScore {
public:
    FocusScore call(int switchCount, int socialSeconds, int microSessionCount, int lateNightSeconds,
                    QDateTime timestamp) const;
};

} // namespace pelto::domain
