#pragma once

namespace pelto::deep_session {

// What the menu bar's "toggleTracking" action needs of the live tracking engine. The controller
// treats every call as fallible: an exception is logged and the action goes on. UI thread.
class TrackingToggle {
public:
    virtual ~TrackingToggle() = default;

    virtual bool isTracking() const = 0;
    // Both start work that the caller does not wait for.
    virtual void startTracking() = 0;
    virtual void stopTracking() = 0;
};

} // namespace pelto::deep_session
