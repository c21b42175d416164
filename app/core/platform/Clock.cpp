#include "core/platform/Clock.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace pelto::platform {

namespace {

// A Timer over QTimer. Only the system clock creates these.
class QtTimer final : public Timer {
public:
    QtTimer() {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Timer::timeout);
    }

    void start(std::chrono::milliseconds interval, bool repeating) override {
        m_timer.setSingleShot(!repeating);
        m_timer.start(interval);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    std::chrono::milliseconds interval() const override { return m_timer.intervalAsDuration(); }

private:
    QTimer m_timer;
};

} // namespace

Clock *Clock::system() {
    // Never destroyed: timers and sleeps may still refer to it while statics are torn down.
    static SystemClock *const clock = new SystemClock;
    return clock;
}

QCoro::Task<void> Clock::sleep(std::chrono::milliseconds delay) {
    const std::unique_ptr<Timer> timer = createTimer();
    timer->start(delay, false);
    co_await qCoro(timer.get(), &Timer::timeout);
}

QDateTime SystemClock::nowLocal() const {
    return QDateTime::currentDateTime();
}

std::chrono::milliseconds SystemClock::monotonic() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

std::unique_ptr<Timer> SystemClock::createTimer() {
    return std::make_unique<QtTimer>();
}

} // namespace pelto::platform
