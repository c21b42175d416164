#pragma once

#include "TimerQueue.h"

#include <chrono>
#include <functional>
#include <map>

namespace pelto::agent {

class Clock;

// The agent's one thread: waits in poll() on the watched descriptors and a self-pipe until the
// next timer is due, then dispatches. Termination signals only write to the self-pipe; run()
// returns their number so the shutdown happens here, outside the signal handler.
class RunLoop {
public:
    struct Watch {
        // Called before every wait; handles what was already read from the descriptor (Xlib
        // queues events it read while answering a request, which poll() cannot see).
        std::function<void()> prepare;
        // Called when the descriptor is readable or hung up.
        std::function<void()> readable;
    };

    explicit RunLoop(const Clock &clock);
    ~RunLoop();
    RunLoop(const RunLoop &) = delete;
    RunLoop &operator=(const RunLoop &) = delete;

    TimerQueue &timers() { return m_timers; }

    void watch(int fd, Watch watch);
    void unwatch(int fd);

    // Routes SIGTERM and SIGINT to this loop. One loop per process may do this.
    void installTerminationHandlers();

    // Runs until a termination signal arrives (returns its number) or quit() (returns 0).
    int run();
    // Waits up to `duration` for a termination signal alone, dispatching nothing else; its
    // number, or 0 when none came. A signal that came is also what the next run() returns.
    int waitForSignal(std::chrono::milliseconds duration);
    void quit() { m_quit = true; }

private:
    void drainWakePipe(int &signal);

    // A signal taken from the pipe by waitForSignal(), for run() to return.
    int m_pendingSignal = 0;

    TimerQueue m_timers;
    std::map<int, Watch> m_watches;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    bool m_quit = false;
};

} // namespace pelto::agent
