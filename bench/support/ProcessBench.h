#pragma once

// What the whole-process benchmarks share: reading another process's CPU time and memory from
// /proc, a small X client that makes test windows and activates them through the window manager
// the way a pager would, waiting for a row to appear in a watcher's database, and percentiles.
// Header-only, no Qt: the benchmarks that use it are plain programs run under
// tests/support/with-x11.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pelto::bench {

using Clock = std::chrono::steady_clock;

[[noreturn]] inline void fail(const char *program, const std::string &message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    std::exit(1);
}

// A fresh temporary home for an agent under measure: makes <root>/data and <root>/state/pelto
// (the agent does not create its log folder) and points XDG_DATA_HOME and XDG_STATE_HOME there,
// so the agent started afterwards writes its database to <root>/data/pelto/agent_events.db.
// Returns <root>.
inline std::string makeAgentHome(const char *program, const std::string &prefix) {
    std::string pattern = "/tmp/" + prefix + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        fail(program, "cannot make a temporary folder");
    const std::string data = pattern + "/data";
    const std::string state = pattern + "/state";
    std::error_code error;
    std::filesystem::create_directories(data, error);
    std::filesystem::create_directories(state + "/pelto", error);
    if (error)
        fail(program, "cannot make the agent's folders under " + pattern);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    return pattern;
}

inline double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Nanoseconds the process has run on a CPU, from the scheduler's statistics (all its threads for
// a single-threaded process); the tick-based /proc/<pid>/stat where schedstat is missing.
inline long long cpuNanoseconds(pid_t pid) {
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

// A "Key: value" line of /proc/<pid>/status as a number (kB for the memory keys), or -1.
inline long long statusValue(pid_t pid, const std::string &key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stoll(line.substr(key.size() + 1));
        }
    }
    return -1;
}

inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Gaps between paced switches, uniform in [minMs, maxMs]. Seeded, so every run and every
// watcher sees the same schedule; the jitter keeps the schedule from locking onto a watcher
// that polls at a fixed rate.
class Pacing {
public:
    Pacing(int minMs, int maxMs, unsigned seed = 20261217)
        : m_random(seed)
        , m_gap(minMs, maxMs) {}
    std::chrono::milliseconds next() { return std::chrono::milliseconds(m_gap(m_random)); }

private:
    std::mt19937 m_random;
    std::uniform_int_distribution<int> m_gap;
};

// One connection to the X server with openbox running on it.
class X {
public:
    explicit X(const char *program)
        : m_program(program) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            fail(m_program, "no X display; run through tests/support/with-x11");
        }
        root = DefaultRootWindow(display);
        m_netActiveWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        m_netClientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
        m_netWmName = XInternAtom(display, "_NET_WM_NAME", False);
        m_utf8 = XInternAtom(display, "UTF8_STRING", False);
        XSelectInput(display, root, PropertyChangeMask);
    }
    ~X() { XCloseDisplay(display); }
    X(const X &) = delete;
    X &operator=(const X &) = delete;

    Window activeWindow() {
        Window result = 0;
        unsigned long count = 0;
        unsigned char *data = rootProperty(m_netActiveWindow, 1, &count);
        if (data != nullptr && count == 1) {
            result = reinterpret_cast<unsigned long *>(data)[0];
        }
        if (data != nullptr) {
            XFree(data);
        }
        return result;
    }

    // A top-level window with the given WM_CLASS and UTF-8 title, mapped and managed.
    Window makeWindow(const char *instance, const char *wmClass, const std::string &title) {
        const Window window = XCreateSimpleWindow(display, root, 0, 0, 300, 200, 0, 0, 0);
        XClassHint hint{const_cast<char *>(instance), const_cast<char *>(wmClass)};
        XSetClassHint(display, window, &hint);
        XChangeProperty(display, window, m_netWmName, m_utf8, 8, PropModeReplace,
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
        fail(m_program, "the window manager did not manage a test window");
    }

    // Asks the window manager to activate `window`, as a pager or task bar does.
    void requestActivation(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = m_netActiveWindow;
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

    // Activates `window` and waits for the window manager to say so; the moment it did.
    Clock::time_point activate(Window window) {
        requestActivation(window);
        return waitUntilActive(window);
    }

    Display *display = nullptr;
    Window root = 0;

private:
    unsigned char *rootProperty(Atom property, long length, unsigned long *count) {
        Atom type;
        int format;
        unsigned long after;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, root, property, 0, length, False, AnyPropertyType, &type,
                               &format, count, &after, &data) != Success ||
            format != 32) {
            if (data != nullptr) {
                XFree(data);
            }
            *count = 0;
            return nullptr;
        }
        return data;
    }

    bool managed(Window window) {
        unsigned long count = 0;
        unsigned char *data = rootProperty(m_netClientList, 4096, &count);
        if (data == nullptr) {
            return false;
        }
        const auto *items = reinterpret_cast<unsigned long *>(data);
        const bool found = std::find(items, items + count, window) != items + count;
        XFree(data);
        return found;
    }

    const char *m_program;
    Atom m_netActiveWindow = 0;
    Atom m_netClientList = 0;
    Atom m_netWmName = 0;
    Atom m_utf8 = 0;
};

// A read-only view of a watcher's database: the highest row id of one table, read afresh each
// time (the watcher commits in another process).
class RowCounter {
public:
    RowCounter(const char *program, const std::string &path, const std::string &table)
        : m_program(program) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            fail(m_program, "cannot open " + path);
        }
        sqlite3_busy_timeout(m_db, 1000);
        m_sql = "SELECT coalesce(max(rowid), 0) FROM " + table;
    }
    ~RowCounter() { sqlite3_close(m_db); }
    RowCounter(const RowCounter &) = delete;
    RowCounter &operator=(const RowCounter &) = delete;

    long long maxRowId() {
        sqlite3_stmt *stmt = nullptr;
        long long id = 0;
        if (sqlite3_prepare_v2(m_db, m_sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            id = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
        return id;
    }

    // Polls every `step` until row `id` exists; the moment it was seen.
    Clock::time_point waitForRow(long long id, Clock::time_point deadline,
                                 std::chrono::microseconds step = std::chrono::microseconds(50)) {
        while (maxRowId() < id) {
            if (Clock::now() > deadline) {
                fail(m_program, "no row " + std::to_string(id) + " within the deadline");
            }
            std::this_thread::sleep_for(step);
        }
        return Clock::now();
    }

private:
    const char *m_program;
    sqlite3 *m_db = nullptr;
    std::string m_sql;
};

// Waits until `path` exists and opens as a database with row `id` in `table`, for a watcher that
// creates its file after it starts.
inline void waitForDatabaseRow(const char *program, const std::string &path,
                               const std::string &table, long long id, Clock::time_point deadline) {
    while (access(path.c_str(), F_OK) != 0) {
        if (Clock::now() > deadline) {
            fail(program, "no database at " + path);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The file can exist before its table does.
    while (true) {
        sqlite3 *db = nullptr;
        bool ready = false;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 1000);
            sqlite3_stmt *stmt = nullptr;
            const std::string sql = "SELECT coalesce(max(rowid), 0) FROM " + table;
            ready = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
                    sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int64(stmt, 0) >= id;
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        if (ready) {
            return;
        }
        if (Clock::now() > deadline) {
            fail(program, "no row " + std::to_string(id) + " in " + path);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace pelto::bench
