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
};

// The real clock: QDateTime::currentDateTime, a steady clock and QTimer.
class SystemClock final : public Clock {
    Q_OBJECT
public:
    using Clock::Clock;
    QDateTime nowLocal() const override;
    std::chrono::milliseconds monotonic() const override;
    std::unique_ptr<Timer> createTimer() override;
};

} // namespace pelto::platform
