#pragma once

#include "domain/entities/FocusState.h"

#include <QDateTime>

namespace pelto::domain {

// One focus score as computed every five minutes by live tracking. A value; UI thread.
struct FocusScore {
    QDateTime timestamp;
    int score = 0;
    FocusState state = FocusState::distracted;
    int switchCount = 0;
    int socialSeconds = 0;
    int microSessionCount = 0;

    bool operator==(const FocusScore &other) const = default;
    QString toString() const {
        return QStringLiteral("FocusScore(timestamp: %1, score: %2, state: %3, switchCount: %4, "
                              "socialSeconds: %5, microSessionCount: %6)")
            .arg(timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
            .arg(score)
            .arg(pelto::domain::nameOf(state))
            .arg(switchCount)
            .arg(socialSeconds)
            .arg(microSessionCount);
    }
};

inline size_t qHash(const FocusScore &s, size_t seed = 0) {
    return qHashMulti(seed, s.timestamp, s.score, int(s.state), s.switchCount, s.socialSeconds,
                      s.microSessionCount);
}

} // namespace pelto::domain
