#pragma once

#include "core/platform/Clock.h"

#include <memory>

namespace pelto::platform {

// A clock for tests. Time stands still until advance() moves it; advance fires every due timer in
// the order of its due time (ties in the order they were armed; a repeating timer re-arms at each
// firing), each at its own moment, so a repeating 1-second timer fires 1,500 times over
// advance(1500s). Slots that a timer runs may start or stop timers; those take part in the same
// advance. A timer started with no interval (so a wall alarm armed for a moment already passed)
// fires at the next advance, advance(0) included, as a zero timer fires at the loop's next pass.
// Wall time and running time move apart with setNowLocal() and sleepAndWake(); advance() moves
// both.
class FakeClock final : public Clock {
    Q_OBJECT
public:
    explicit FakeClock(QDateTime startLocal, QObject *parent = nullptr);
    ~FakeClock() override;

    QDateTime nowLocal() const override;
    std::chrono::milliseconds monotonic() const override;
    std::unique_ptr<Timer> createTimer() override;

    void advance(std::chrono::milliseconds delta);
    // Moves wall time without firing timers (a clock set by the user); wall alarms notice at
    // their next check.
    void setNowLocal(const QDateTime &local);
    // A suspend and resume: wall time moves on by `slept` while monotonic time and timers stand
    // still, then the clock reports the jump as a wake-up does, so due wall alarms fire.
    void sleepAndWake(std::chrono::milliseconds slept);

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace pelto::platform
