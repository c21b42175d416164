#pragma once

// The UI-thread stall probe that the in-process benchmarks share (Qt, header-only).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <ctime>

namespace pelto::bench {

// Watches the UI thread's event loop while it awaits the work under measure: a probe event re-posts
// itself each time it is handled, so it queues behind whatever else was posted, as input or a
// repaint would. The longest gap between two probes is the longest any event had to wait (on a busy
// machine that includes time the thread was not scheduled); the longest stretch of the thread's
// own CPU time between two probes is the work that held the loop.
class StallMeter : public QObject {
public:
    StallMeter() {
        m_clock.start();
        m_lastCpu = threadCpuNs();
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    ~StallMeter() override {
        m_stopped = true;
        QCoreApplication::removePostedEvents(this);
    }

    bool event(QEvent *e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        m_longest = std::max(m_longest, now - m_last);
        m_longestBusy = std::max(m_longestBusy, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
        if (!m_stopped)
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        return true;
    }
    double longestMs() const { return double(m_longest) / 1e6; }
    double longestBusyMs() const { return double(m_longestBusy) / 1e6; }

private:
    static qint64 threadCpuNs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longest = 0;
    qint64 m_longestBusy = 0;
    bool m_stopped = false;
};

} // namespace pelto::bench
