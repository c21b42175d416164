// Whole-process measurement of PeltoAgent under a real X server with a window manager: CPU time
// and latency per recorded application switch, peak memory, and CPU while nothing happens.
//
//   agent_switch_bench PATH_TO_PeltoAgent [SWITCHES [IDLE_SECONDS]]
//
// Run it through tests/support/with-x11 (bench/agent/run-agent-bench does). It makes two windows
// of different applications, starts the agent in a temporary home, activates the windows in
// turn and, for each switch, takes the time from the window manager's _NET_ACTIVE_WINDOW change
// to the moment the agent's row is committed (seen by a reader of the database, as the App sees
// it). The agent's own CPU time comes from /proc, so the driver's polling does not count.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "agent_switch_bench: %s\n", message.c_str());
    std::exit(1);
}

// Nanoseconds the process has run on a CPU (its one thread), from the scheduler's statistics.
long long cpuNanoseconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long runNs = -1;
    in >> runNs;
    if (runNs >= 0) {
        return runNs;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            utime = std::stoll(field);
        } else if (i == 15) {
            stime = std::stoll(field);
        }
    }
    return (utime + stime) * (1'000'000'000LL / sysconf(_SC_CLK_TCK));
}

long long statusValue(pid_t pid, const std::string &key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stoll(line.substr(key.size() + 1));
        }
    }
    return -1;
}

struct X {
    Display *display = nullptr;
    Window root = 0;
    Atom netActiveWindow = 0;
    Atom netClientList = 0;
    Atom netWmName = 0;
    Atom utf8 = 0;

    Window activeWindow() {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        Window result = 0;
        if (XGetWindowProperty(display, root, netActiveWindow, 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr && format == 32 && count == 1) {
            result = reinterpret_cast<unsigned long *>(data)[0];
        }
        if (data != nullptr) {
            XFree(data);
        }
        return result;
    }

    bool managed(Window window) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        bool found = false;
        if (XGetWindowProperty(display, root, netClientList, 0, 4096, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr && format == 32) {
            const auto *items = reinterpret_cast<unsigned long *>(data);
            found = std::find(items, items + count, window) != items + count;
        }
        if (data != nullptr) {
            XFree(data);
        }
        return found;
    }

    Window makeWindow(const char *instance, const char *wmClass, const std::string &title) {
        const Window window = XCreateSimpleWindow(display, root, 0, 0, 300, 200, 0, 0, 0);
        XClassHint hint{const_cast<char *>(instance), const_cast<char *>(wmClass)};
        XSetClassHint(display, window, &hint);
        XChangeProperty(display, window, netWmName, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(title.data()),
                        static_cast<int>(title.size()));
        // A window mapped while the window manager was still starting can be missed; mapping
        // it again asks anew.
        for (int attempt = 0; attempt < 10; ++attempt) {
            XUnmapWindow(display, window);
            XMapWindow(display, window);
            XSync(display, False);
            const auto deadline = Clock::now() + std::chrono::seconds(2);
            while (!managed(window) && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (managed(window)) {
                return window;
            }
        }
        fail("the window manager did not manage a test window");
    }

    void requestActivation(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = netActiveWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display);
    }

    // Blocks until the root's _NET_ACTIVE_WINDOW names `window`; the moment it saw that.
    Clock::time_point waitUntilActive(Window window) {
        while (true) {
            if (activeWindow() == window) {
                return Clock::now();
            }
            XEvent event;
            XNextEvent(display, &event);
        }
    }
};

long long maxRowId(sqlite3 *db) {
    sqlite3_stmt *stmt = nullptr;
    long long id = 0;
    if (sqlite3_prepare_v2(db, "SELECT coalesce(max(id), 0) FROM events", -1, &stmt, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        id = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return id;
}

Clock::time_point waitForRow(sqlite3 *db, long long id, Clock::time_point deadline) {
    while (maxRowId(db) < id) {
        if (Clock::now() > deadline) {
            fail("no row " + std::to_string(id) + " within the deadline");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return Clock::now();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fail("usage: agent_switch_bench PATH_TO_PeltoAgent [SWITCHES [IDLE_SECONDS]]");
    }
    const std::string agentPath = argv[1];
    const int switches = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int idleSeconds = argc > 3 ? std::atoi(argv[3]) : 60;

    char tmpl[] = "/tmp/pelto-agent-bench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        fail("cannot make a temporary folder");
    }
    const std::string root = tmpl;
    const std::string data = root + "/data";
    const std::string state = root + "/state";
    std::system(("mkdir -p '" + data + "' '" + state + "/pelto'").c_str());
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const std::string dbPath = data + "/pelto/agent_events.db";

    X x;
    x.display = XOpenDisplay(nullptr);
    if (x.display == nullptr) {
        fail("no X display; run through tests/support/with-x11");
    }
    x.root = DefaultRootWindow(x.display);
    x.netActiveWindow = XInternAtom(x.display, "_NET_ACTIVE_WINDOW", False);
    x.netClientList = XInternAtom(x.display, "_NET_CLIENT_LIST", False);
    x.netWmName = XInternAtom(x.display, "_NET_WM_NAME", False);
    x.utf8 = XInternAtom(x.display, "UTF8_STRING", False);
    XSelectInput(x.display, x.root, PropertyChangeMask);

    const Window windows[2] = {x.makeWindow("alpha", "BenchAlpha", "Alpha — report.odt"),
                               x.makeWindow("beta", "BenchBeta", "Beta — inbox (3)")};
    x.requestActivation(windows[0]);
    x.waitUntilActive(windows[0]);

    pid_t agent = 0;
    char *agentArgv[] = {const_cast<char *>(agentPath.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&agent, agentPath.c_str(), &actions, nullptr, agentArgv, environ) != 0) {
        fail("cannot start " + agentPath);
    }
    posix_spawn_file_actions_destroy(&actions);

    // The agent creates the database; wait for its first row (the front application).
    const auto startDeadline = Clock::now() + std::chrono::seconds(10);
    sqlite3 *db = nullptr;
    while (true) {
        if (access(dbPath.c_str(), F_OK) == 0 &&
            sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            break;
        }
        sqlite3_close(db);
        db = nullptr;
        if (Clock::now() > startDeadline) {
            fail("the agent made no database");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sqlite3_busy_timeout(db, 1000);
    waitForRow(db, 1, startDeadline);

    const long long cpuBefore = cpuNanoseconds(agent);
    const long long blockedBefore = statusValue(agent, "voluntary_ctxt_switches");
    std::vector<double> latenciesMs;
    std::vector<double> windowManagerMs;
    latenciesMs.reserve(static_cast<std::size_t>(switches));
    const auto runStart = Clock::now();
    for (int i = 1; i <= switches; ++i) {
        const Window target = windows[i % 2];
        const auto requested = Clock::now();
        x.requestActivation(target);
        const auto switched = x.waitUntilActive(target);
        windowManagerMs.push_back(
            std::chrono::duration<double, std::milli>(switched - requested).count());
        const auto committed = waitForRow(db, 1 + i, switched + std::chrono::seconds(5));
        latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(committed - switched).count());
    }
    const double runSeconds = std::chrono::duration<double>(Clock::now() - runStart).count();
    const long long cpuAfterSwitches = cpuNanoseconds(agent);
    const long long blockedAfterSwitches = statusValue(agent, "voluntary_ctxt_switches");
    const long long peakRssKb = statusValue(agent, "VmHWM");
    const long long rssKb = statusValue(agent, "VmRSS");

    const long long wakeupsBefore = statusValue(agent, "voluntary_ctxt_switches");
    const long long cpuIdleBefore = cpuNanoseconds(agent);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const long long cpuIdleAfter = cpuNanoseconds(agent);
    const long long wakeupsAfter = statusValue(agent, "voluntary_ctxt_switches");

    kill(agent, SIGTERM);
    int status = 0;
    waitpid(agent, &status, 0);
    const long long rows = maxRowId(db);
    sqlite3_close(db);
    XCloseDisplay(x.display);
    std::system(("rm -rf '" + root + "'").c_str());

    const double cpuPerSwitchMs =
        static_cast<double>(cpuAfterSwitches - cpuBefore) / 1e6 / switches;
    std::printf("switches recorded           %lld of %d (%.1f s)\n", rows - 1, switches,
                runSeconds);
    std::printf("agent CPU per switch        %.3f ms\n", cpuPerSwitchMs);
    std::printf("agent waits per switch      %.2f (poll wake-ups and X round trips)\n",
                static_cast<double>(blockedAfterSwitches - blockedBefore) / switches);
    std::printf("agent peak RSS              %.1f MB (now %.1f MB)\n", peakRssKb / 1024.0,
                rssKb / 1024.0);
    std::printf("switch-to-row latency       median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(latenciesMs, 0.5), percentile(latenciesMs, 0.99),
                *std::max_element(latenciesMs.begin(), latenciesMs.end()));
    std::printf("window manager switch time  median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(windowManagerMs, 0.5), percentile(windowManagerMs, 0.99),
                *std::max_element(windowManagerMs.begin(), windowManagerMs.end()));
    std::printf("agent CPU while idle        %.3f ms over %d s (%lld wake-ups)\n",
                static_cast<double>(cpuIdleAfter - cpuIdleBefore) / 1e6, idleSeconds,
                wakeupsAfter - wakeupsBefore);
    std::printf("agent exit status           %d\n",
                WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
    return rows - 1 == switches && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
