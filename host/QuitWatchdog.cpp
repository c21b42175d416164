#include "QuitWatchdog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace pelto::host {

namespace {

using namespace std::chrono_literals;

std::atomic<const char *> g_step{"the event loop has ended"};

// Everything below runs while the UI thread is stuck somewhere, maybe holding a lock of the C
// library's streams: lines go out with write(2) from a buffer on the stack.
void say(const char *format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length <= 0)
        return;
    const size_t size = std::min(static_cast<size_t>(length), sizeof line - 1);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(STDERR_FILENO, line + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += static_cast<size_t>(n);
    }
}

// The first line of a small /proc file, without its line break; empty when it cannot be read.
void readProcLine(const char *path, char *out, size_t size) {
    out[0] = '\0';
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const ssize_t n = ::read(fd, out, size - 1);
    ::close(fd);
    if (n <= 0)
        return;
    out[n] = '\0';
    if (char *end = std::strchr(out, '\n'))
        *end = '\0';
}

// What a thread blocked in a system call waits for, by the calls a stuck thread is usually in.
const char *callName(long number) {
    switch (number) {
#ifdef SYS_futex
    case SYS_futex:
        return "futex (a lock, a condition or a thread join)";
#endif
#ifdef SYS_poll
    case SYS_poll:
        return "poll";
#endif
#ifdef SYS_ppoll
    case SYS_ppoll:
        return "ppoll";
#endif
#ifdef SYS_epoll_wait
    case SYS_epoll_wait:
        return "epoll_wait";
#endif
#ifdef SYS_epoll_pwait
    case SYS_epoll_pwait:
        return "epoll_pwait";
#endif
#ifdef SYS_nanosleep
    case SYS_nanosleep:
        return "nanosleep";
#endif
#ifdef SYS_clock_nanosleep
    case SYS_clock_nanosleep:
        return "clock_nanosleep";
#endif
#ifdef SYS_read
    case SYS_read:
        return "read";
#endif
#ifdef SYS_write
    case SYS_write:
        return "write";
#endif
#ifdef SYS_recvmsg
    case SYS_recvmsg:
        return "recvmsg";
#endif
#ifdef SYS_wait4
    case SYS_wait4:
        return "wait4";
#endif
    default:
        return nullptr;
    }
}

// One line per thread: its id, its name (Qt names its threads: "pelto.db", "Thread (pooled)",
// "QSGRenderThread", GStreamer's streaming threads), its scheduler state and the system call it
// is blocked in.
void listThreads() {
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks) {
        say("pelto: the threads cannot be listed\n");
        return;
    }
    const long self = ::syscall(SYS_gettid);
    while (const dirent *entry = ::readdir(tasks)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const long tid = std::atol(entry->d_name);
        char path[96];
        char name[64];
        char stat[512];
        char call[256];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm", tid);
        readProcLine(path, name, sizeof name);
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
        readProcLine(path, stat, sizeof stat);
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/syscall", tid);
        readProcLine(path, call, sizeof call);
        // The state follows the name in parentheses, which may itself hold spaces.
        const char *close = std::strrchr(stat, ')');
        const char state = close && close[1] == ' ' ? close[2] : '?';
        char *end = nullptr;
        const long number = std::strtol(call, &end, 10);
        const char *known = end != call ? callName(number) : nullptr;
        char waiting[64];
        if (known)
            std::snprintf(waiting, sizeof waiting, "%s", known);
        else if (end != call)
            std::snprintf(waiting, sizeof waiting, "system call %ld", number);
        else
            std::snprintf(waiting, sizeof waiting, "%.60s", call[0] ? call : "unknown");
        say("pelto: thread %ld \"%s\" %c %s%s\n", tid, name, state, waiting,
            tid == self ? " (this watchdog)" : "");
    }
    ::closedir(tasks);
}

// Every thread's call stack through gdb, when it is installed; gdb gets a minute at most.
void printStacks() {
    // A process may only be traced by its ancestors where Yama restricts ptrace; gdb is a child.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    char pid[24];
    std::snprintf(pid, sizeof pid, "%d", static_cast<int>(::getpid()));
    char gdb[] = "gdb";
    char batch[] = "-batch";
    char noInit[] = "-nx";
    char attach[] = "-p";
    char ex[] = "-ex";
    char all[] = "thread apply all bt 40";
    char *const argv[] = {gdb, noInit, batch, attach, pid, ex, all, nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, STDERR_FILENO, STDOUT_FILENO);
    pid_t child = -1;
    const int failed = ::posix_spawnp(&child, "gdb", &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) {
        say("pelto: no call stacks (gdb cannot be started: %s)\n", std::strerror(failed));
        return;
    }
    say("pelto: the threads' call stacks, from gdb:\n");
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // gdb detaches from what it traces when asked to end; killed, it could not.
            ::kill(child, SIGTERM);
            std::this_thread::sleep_for(5s);
            if (::waitpid(child, &status, WNOHANG) == 0) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
            }
            say("pelto: gdb did not finish within a minute\n");
            return;
        }
        std::this_thread::sleep_for(100ms);
    }
}

// The processor time the UI thread (the process's first thread) has had, in nanoseconds; -1
// when it cannot be read.
long long uiThreadCpuNs() {
    char path[64];
    char line[128];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", static_cast<int>(::getpid()));
    readProcLine(path, line, sizeof line);
    char *end = nullptr;
    const long long ns = std::strtoll(line, &end, 10);
    return end != line ? ns : -1;
}

} // namespace

void QuitWatchdog::step(const char *what) {
    g_step.store(what, std::memory_order_release);
}

void QuitWatchdog::arm(std::chrono::seconds limit) {
    std::thread([limit] {
        // A loaded machine slows a teardown down without stopping it, so only the time in which
        // the UI thread got no processor time counts toward the limit (a thread blocked in a
        // join or on a lock gets none), up to six times the limit in all for one that spins.
        constexpr auto kStep = 250ms;
        const auto cap = std::chrono::steady_clock::now() + limit * 6;
        std::chrono::milliseconds stalled{0};
        long long lastCpu = uiThreadCpuNs();
        bool capped = false;
        while (stalled < limit) {
            if (std::chrono::steady_clock::now() >= cap) {
                capped = true;
                break;
            }
            std::this_thread::sleep_for(kStep);
            const long long cpu = uiThreadCpuNs();
            if (cpu < 0 || cpu == lastCpu)
                stalled += kStep;
            lastCpu = cpu;
        }
        say("pelto: the run did not end within %llds of quitting; ending it\n",
            static_cast<long long>((capped ? limit * 6 : limit).count()));
        say("pelto: the UI thread's last step: %s\n", g_step.load(std::memory_order_acquire));
        listThreads();
        printStacks();
        ::_exit(kExitStatus);
    }).detach();
}

} // namespace pelto::host
