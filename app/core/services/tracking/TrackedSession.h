#pragma once

#include "domain/entities/DeepSessionState.h"

#include <QStringList>
#include <QVariant>

namespace pelto::tracking {

// What the tracking engine needs of the user's deep-work session: its current state, the
// counters the engine feeds and the start of the warm-up session. The session controller
// implements it, as the engine implements deep_session::TrackingToggle the other way, so neither
// includes the other. UI thread.
class TrackedSession {
public:
    virtual ~TrackedSession() = default;

    virtual const domain::DeepSessionState &state() const = 0;
    // `intention`: a text, or none as an invalid or null variant.
    virtual void startSession(int minutes, bool autoSuppress, const QStringList &focusApps,
                              const QVariant &intention) = 0;
    virtual void incrementSwitch() = 0;
    virtual void onUrgeDetected() = 0;
    virtual void onUrgeResisted() = 0;
};

} // namespace pelto::tracking
