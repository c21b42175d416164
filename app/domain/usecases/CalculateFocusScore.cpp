#include "domain/usecases/CalculateFocusScore.h"

#include <algorithm>

namespace pelto::domain {

namespace {
// Whole minutes, rounded down (also for a negative input).
qint64 wholeMinutes(qint64 seconds) {
    return seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
}
} // namespace

FocusScore CalculateFocusScore::call(int switchCount, int socialSeconds, int microSessionCount,
                                     int lateNightSeconds, QDateTime timestamp) const {
    // 64-bit arithmetic, so extreme counts clamp instead of overflowing.
    const qint64 raw = 100 - 3 * qint64(switchCount) - 2 * wholeMinutes(socialSeconds) -
                       5 * qint64(microSessionCount) - wholeMinutes(lateNightSeconds);
    const int score = static_cast<int>(std::clamp<qint64>(raw, 0, 100));
    FocusState state = FocusState::distracted;
    if (score >= 80)
        state = FocusState::deep;
    else if (score >= 60)
        state = FocusState::stable;
    else if (score >= 40)
        state = FocusState::fragmented;
    return FocusScore{std::move(timestamp), score,         state,
                      switchCount,          socialSeconds, microSessionCount};
}

} // namespace pelto::domain
