#pragma once

namespace pelto::sync {

// Where the settings sync hands a phone's "phone_unlocked" event after showing its overlay: the
// deep-work session, which counts it while one runs.
class PhoneUnlockSink {
public:
    virtual ~PhoneUnlockSink() = default;

    virtual void phoneUnlocked() = 0;
};

} // namespace pelto::sync
