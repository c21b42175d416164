#include "core/platform/FakeClock.h"

#include <algorithm>
#include <vector>

namespace pelto::platform {

namespace {
class FakeTimer;
}

struct FakeClock::Private {
    QDateTime now;
    std::chrono::milliseconds monotonic{0};
    quint64 nextSequence = 0;
    std::vector<FakeTimer *> timers;
};

namespace {

// A timer driven by FakeClock::advance. Holds a back pointer to the clock's registry, cleared if
// the clock goes first.
class FakeTimer final : public Timer {
public:
    explicit FakeTimer(FakeClock::Private *clock)
        : m_clock(clock) {
        m_clock->timers.push_back(this);
    }
    ~FakeTimer() override {
        if (m_clock)
            std::erase(m_clock->timers, this);
    }

    void start(std::chrono::milliseconds interval, bool repeating) override {
        m_interval = std::max(interval, std::chrono::milliseconds{0});
        m_repeating = repeating;
        m_active = m_clock != nullptr;
        if (m_clock) {
            m_due = m_clock->monotonic + m_interval;
            m_sequence = m_clock->nextSequence++;
        }
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    std::chrono::milliseconds interval() const override { return m_interval; }

    // Moves the timer past one firing; the caller emits timeout() afterwards.
    void consumeFiring() {
        if (m_repeating) {
            // A zero-interval repeating timer would never let time move on.
            m_due += std::max(m_interval, std::chrono::milliseconds{1});
            m_sequence = m_clock->nextSequence++;
        } else {
            m_active = false;
        }
    }
    void fire() { emit timeout(); }

    FakeClock::Private *m_clock;
    std::chrono::milliseconds m_interval{0};
    std::chrono::milliseconds m_due{0};
    quint64 m_sequence = 0;
    bool m_repeating = false;
    bool m_active = false;
};

} // namespace

FakeClock::FakeClock(QDateTime startLocal, QObject *parent)
    : Clock(parent)
    , d(std::make_unique<Private>()) {
    d->now = startLocal.toLocalTime();
}

FakeClock::~FakeClock() {
    for (FakeTimer *timer : d->timers) {
        timer->m_clock = nullptr;
        timer->m_active = false;
    }
}

QDateTime FakeClock::nowLocal() const {
    return d->now;
}

std::chrono::milliseconds FakeClock::monotonic() const {
    return d->monotonic;
}

std::unique_ptr<Timer> FakeClock::createTimer() {
    return std::make_unique<FakeTimer>(d.get());
}

void FakeClock::advance(std::chrono::milliseconds delta) {
    const std::chrono::milliseconds target =
        d->monotonic + std::max(delta, std::chrono::milliseconds{0});
    for (;;) {
        // Look the next timer up afresh each time: a slot may have started, stopped or deleted
        // timers.
        FakeTimer *next = nullptr;
        for (FakeTimer *timer : d->timers) {
            if (!timer->m_active || timer->m_due > target)
                continue;
            if (!next || timer->m_due < next->m_due ||
                (timer->m_due == next->m_due && timer->m_sequence < next->m_sequence))
                next = timer;
        }
        if (!next)
            break;
        const std::chrono::milliseconds step =
            std::max(next->m_due - d->monotonic, std::chrono::milliseconds{0});
        d->monotonic += step;
        d->now = d->now.addMSecs(step.count());
        next->consumeFiring();
        next->fire();
    }
    const std::chrono::milliseconds rest = target - d->monotonic;
    d->monotonic = target;
    d->now = d->now.addMSecs(rest.count());
}

void FakeClock::setNowLocal(const QDateTime &local) {
    d->now = local.toLocalTime();
}

void FakeClock::sleepAndWake(std::chrono::milliseconds slept) {
    d->now = d->now.addMSecs(std::max(slept, std::chrono::milliseconds{0}).count());
    emit wallTimeJumped();
}

} // namespace pelto::platform
