#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

namespace pelto::platform {

// A timer created by a Clock. It fires timeout() once (single shot) or every interval until
// stopped or destroyed. Destroying a timer stops it. Lives on the UI thread.
class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Timer() override = default;

    virtual void start(std::chrono::milliseconds interval, bool repeating) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual std::chrono::milliseconds interval() const = 0;

signals:
    void timeout();
};

class Clock;

// Calls reached() once when local wall time gets to a moment, also when it got there by a jump
// (the machine slept, the user set the clock) rather than by running: a plain timer counts
// running time only and would be late by the whole sleep. Checks the wall clock at least once a
// minute and whenever the clock reports a jump. Made by Clock::createWallAlarm; UI thread.
class WallAlarm final : public QObject {
    Q_OBJECT
public:
    // The longest a wall-clock change can go unnoticed without a jump report.
    static constexpr std::chrono::minutes kRecheckInterval{1};

    explicit WallAlarm(Clock *clock);
    ~WallAlarm() override;

    // Arms the alarm for `due` (any time spec; compared as an instant). A moment already passed
    // calls reached() from the event loop, never from inside start(). An invalid moment arms
    // nothing: build due times with localMoment() or nextLocalMidnight() (LocalTime.h).
    void start(const QDateTime &due);
    void stop();
    bool isActive() const { return m_active; }
    QDateTime due() const { return m_due; }

signals:
    void reached();

private:
    void recheck();
    void armTimer();

    QPointer<Clock> m_clock;
    std::unique_ptr<Timer> m_timer;
    QDateTime m_due;
    bool m_active = false;
};

// The App's only source of time. Gives local, UTC and monotonic time and creates every timer
// and awaitable sleep the App uses, so tests can move time with FakeClock. UI thread only.
class Clock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Clock() override = default;

    // The process-wide real clock.
    static Clock *system();

    virtual QDateTime nowLocal() const = 0;
    QDateTime nowUtc() const { return nowLocal().toUTC(); }
    // Milliseconds on a clock that never goes back (unrelated to wall time).
    virtual std::chrono::milliseconds monotonic() const = 0;

    // A new stopped timer; the caller owns it.
    virtual std::unique_ptr<Timer> createTimer() = 0;

    // Completes after `delay` on this clock.
    QCoro::Task<void> sleep(std::chrono::milliseconds delay);

    // A new stopped alarm on local wall time; the caller owns it.
    std::unique_ptr<WallAlarm> createWallAlarm();

signals:
    // Wall time may have moved other than by running (a resume from sleep); wall alarms look at
    // the clock again.
    void wallTimeJumped();

protected:
    // Called once, before the first wall alarm: where the clock starts listening for jumps.
    virtual void watchWallTimeJumps() {}

private:
    bool m_watchingJumps = false;
};

// The real clock: QDateTime::currentDateTime, a steady clock and QTimer. Reports a wall-time
// jump when logind says the machine woke up (PrepareForSleep(false) on the system bus); without
// a system bus or logind, wall alarms rely on their once-a-minute check alone.
class SystemClock final : public Clock {
    Q_OBJECT
public:
    using Clock::Clock;
    QDateTime nowLocal() const override;
    std::chrono::milliseconds monotonic() const override;
    std::unique_ptr<Timer> createTimer() override;

protected:
    void watchWallTimeJumps() override;

private slots:
    void onPrepareForSleep(bool goingToSleep);
};

} // namespace pelto::platform
