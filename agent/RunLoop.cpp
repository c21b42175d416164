#include "RunLoop.h"

#include "Clock.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <vector>

namespace pelto::agent {

namespace {

volatile std::sig_atomic_t g_wakeFd = -1;

extern "C" void onTerminationSignal(int signal) {
    // Only async-signal-safe work here: one byte naming the signal into the self-pipe.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (g_wakeFd >= 0) {
        [[maybe_unused]] const auto written = ::write(g_wakeFd, &byte, 1);
    }
    errno = savedErrno;
}

int pollTimeoutMs(const TimerQueue &timers, const Clock &clock) {
    const auto next = timers.nextDeadline();
    if (!next) {
        return -1;
    }
    const auto wait = *next - clock.monotonicNow();
    if (wait <= std::chrono::steady_clock::duration::zero()) {
        return 0;
    }
    // Round up so the loop never wakes a moment before the deadline and spins.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return ms > 24 * 3600 * 1000 ? 24 * 3600 * 1000 : static_cast<int>(ms);
}

} // namespace

RunLoop::RunLoop(const Clock &clock)
    : m_timers(clock) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create the run loop's wake pipe");
    }
    m_wakeRead = fds[0];
    m_wakeWrite = fds[1];
}

RunLoop::~RunLoop() {
    if (g_wakeFd == m_wakeWrite) {
        g_wakeFd = -1;
    }
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

void RunLoop::watch(int fd, Watch watch) {
    m_watches[fd] = std::move(watch);
}

void RunLoop::unwatch(int fd) {
    m_watches.erase(fd);
}

void RunLoop::installTerminationHandlers() {
    g_wakeFd = m_wakeWrite;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void RunLoop::drainWakePipe(int &signal) {
    unsigned char buffer[32];
    ssize_t got;
    while ((got = ::read(m_wakeRead, buffer, sizeof buffer)) > 0) {
        if (signal == 0) {
            signal = buffer[0];
        }
    }
}

int RunLoop::waitForSignal(std::chrono::milliseconds duration) {
    if (m_pendingSignal == 0) {
        pollfd wake{m_wakeRead, POLLIN, 0};
        if (::poll(&wake, 1, static_cast<int>(duration.count())) > 0) {
            drainWakePipe(m_pendingSignal);
        }
    }
    return m_pendingSignal;
}

int RunLoop::run() {
    if (m_pendingSignal != 0) {
        return m_pendingSignal;
    }
    m_quit = false;
    std::vector<pollfd> fds;
    while (!m_quit) {
        m_timers.fireDue();
        // A watch may remove itself or another one while preparing; work on a snapshot.
        std::vector<int> watched;
        for (const auto &[fd, w] : m_watches) {
            watched.push_back(fd);
        }
        for (int fd : watched) {
            const auto it = m_watches.find(fd);
            if (it != m_watches.end() && it->second.prepare) {
                const auto prepare = it->second.prepare;
                prepare();
            }
        }
        if (m_quit) {
            break;
        }

        fds.clear();
        fds.push_back({m_wakeRead, POLLIN, 0});
        for (const auto &[fd, w] : m_watches) {
            fds.push_back({fd, POLLIN, 0});
        }
        const int ready = ::poll(fds.data(), fds.size(), pollTimeoutMs(m_timers, m_timers.clock()));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll failed");
        }
        if (ready == 0) {
            continue;
        }
        if (fds[0].revents != 0) {
            int signal = 0;
            drainWakePipe(signal);
            if (signal != 0) {
                return signal;
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            const auto it = m_watches.find(fds[i].fd);
            if (it != m_watches.end() && it->second.readable) {
                const auto readable = it->second.readable;
                readable();
            }
        }
    }
    return 0;
}

} // namespace pelto::agent
