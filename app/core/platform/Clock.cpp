#include "core/platform/Clock.h"

#include "core/async/NextSignal.h"

#include <QDBusConnection>
#include <QDebug>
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
    co_await pelto::async::nextSignal(timer.get(), &Timer::timeout);
}

std::unique_ptr<WallAlarm> Clock::createWallAlarm() {
    if (!m_watchingJumps) {
        m_watchingJumps = true;
        watchWallTimeJumps();
    }
    return std::make_unique<WallAlarm>(this);
}

WallAlarm::WallAlarm(Clock *clock)
    : m_clock(clock)
    , m_timer(clock->createTimer()) {
    connect(m_timer.get(), &Timer::timeout, this, &WallAlarm::recheck);
    connect(clock, &Clock::wallTimeJumped, this, &WallAlarm::recheck);
}

WallAlarm::~WallAlarm() = default;

void WallAlarm::start(const QDateTime &due) {
    m_due = due;
    if (!due.isValid()) {
        // No moment to wait for (a wall time the clocks skip, built without localMoment()):
        // reached at once, a handler that re-arms the same way would spin.
        qWarning().noquote() << QStringLiteral("WallAlarm: not armed for an invalid moment");
        stop();
        return;
    }
    m_active = true;
    armTimer();
}

void WallAlarm::stop() {
    m_active = false;
    m_timer->stop();
}

void WallAlarm::recheck() {
    if (!m_active || !m_clock)
        return;
    if (m_clock->nowLocal().msecsTo(m_due) <= 0) {
        stop();
        emit reached();
        return;
    }
    armTimer();
}

void WallAlarm::armTimer() {
    if (!m_clock)
        return;
    // A moment already passed waits for the event loop all the same: reached() never comes from
    // inside start(), where a handler that arms the alarm again would call itself.
    const qint64 left = std::max<qint64>(m_clock->nowLocal().msecsTo(m_due), 0);
    // Never longer than the re-check interval, so a wall clock that moved on its own is seen
    // within a minute even without a report.
    const qint64 wait = std::min<qint64>(left, std::chrono::milliseconds(kRecheckInterval).count());
    m_timer->start(std::chrono::milliseconds(wait), false);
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

void SystemClock::watchWallTimeJumps() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    // Harmless when logind is absent: the match rule just never matches.
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                this, SLOT(onPrepareForSleep(bool)));
}

void SystemClock::onPrepareForSleep(bool goingToSleep) {
    if (!goingToSleep)
        emit wallTimeJumped();
}

} // namespace pelto::platform
