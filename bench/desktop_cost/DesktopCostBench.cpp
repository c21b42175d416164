// What the App costs beside the user's work all day, against bare Qt Quick windows that show the
// same without the App, whole processes under Xvfb, interleaved in one run.
//
//   desktop_cost PELTO DEVBACKEND BASELINE VIDEO_FILE [SECONDS [ROUNDS]]
//
// Starts the devbackend on a free loopback port and prepares once a signed-up, onboarded user
// (bench/support/ChildProcess.h). Then, ROUNDS times (default 3), one after the other:
// - the bare windows of BASELINE (desktop_baseline): "idle" (its first frame, cold, and its memory
//   3 s later), "text" (a time changing once a second), "roll" (the same, digits rolling in for
//   300 ms) and "video" (VIDEO_FILE full-window, its first frame and memory too);
// - `pelto` with its default wallpaper player on the signed-in home: its first frame of /home,
//   its memory 3 s later, the idle home page, then a 90-minute session started through the
//   host's test hooks, then the window hidden (closed to the tray) and minimised;
// - the same with the video forced (PELTO_WALLPAPER_PLAYER=video), idle home, session and hidden.
// Each figure is measured over SECONDS (default 15) after the state settled: the CPU time of all
// the process's threads (their scheduler statistics) as a share of one core, and the frames the
// scene graph drew (Qt Quick's own frame timing lines, QSG_RENDER_TIMING). Every figure is
// printed with its ratio to its baseline of the same round: min / median / max over the rounds.
//
//   desktop_cost PELTO DEVBACKEND BASELINE VIDEO_FILE memory [still|video|both [MINUTES]]
//
// Resident memory over a long session instead (default: both players, 10 minutes): the bare
// windows' memory 3 s after their first frame, then for each player `pelto` on the signed-in
// home with the agent (PeltoAgent beside PELTO) recording into that home; its memory 3 s after
// the page settled, then a session started and the user switching between applications (real
// X windows activated through openbox every 3-9 s, now and then back to the App's own window),
// its memory sampled every minute up to MINUTES. Prints the series (resident, and of it the
// anonymous memory and the mapped files) and its growth from the 3 s figure and from the first
// minute, and how many of the agent's rows the App took.
// Plain program, no Qt.
#include "ChildProcess.h"
#include "ProcessBench.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>

namespace {

using namespace pelto::bench;

const char *kProgram = "desktop_cost";

// Nanoseconds on a CPU of all the process's live threads.
long long processCpuNs(pid_t pid) {
    long long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return 0;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        long long runNs = 0;
        if (in >> runNs)
            total += runNs;
    }
    closedir(dir);
    return total;
}

double monotonicMs(Clock::time_point at) {
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

double rssMb(pid_t pid) {
    return static_cast<double>(statusValue(pid, "VmRSS")) / 1024.0;
}

const std::regex kNever("^desktop-cost: never$");
// One line per frame on the GUI thread of the threaded render loop.
const std::regex kFrameLine("polish=\\d+\\s*ms, lock=\\d+\\s*ms, blockedForSync=\\d+\\s*ms");

struct Cost {
    double cpuPercent = 0;
    double fps = 0;
};

// Lets the process run for `seconds`, reading its output (so that it never blocks on a full
// pipe), and measures what it cost.
Cost measure(Child &child, int seconds) {
    const size_t firstLine = child.log.size();
    const long long before = processCpuNs(child.pid);
    const auto started = Clock::now();
    (void)child.waitFor(kNever, std::chrono::seconds(seconds));
    const double wallMs = msBetween(started, Clock::now());
    const long long after = processCpuNs(child.pid);
    int frames = 0;
    for (size_t i = firstLine; i < child.log.size(); ++i) {
        if (std::regex_search(child.log[i], kFrameLine))
            ++frames;
    }
    return {static_cast<double>(after - before) / 1e6 / wallMs * 100.0, frames / wallMs * 1000.0};
}

void settle(Child &child, std::chrono::seconds time) {
    (void)child.waitFor(kNever, time);
}

double firstFrame(Child &child, const std::string &target) {
    const std::regex frame("^pelto: first frame of " + target + " at ([0-9.]+) ms");
    const auto match = child.waitFor(frame, 120s);
    if (!match)
        fail(kProgram, "no first frame of " + target + ":\n" + child.logText());
    return std::stod((*match)[1].str()) - monotonicMs(child.started);
}

// The first frame of the home page comes before its late parts: whether a phone is linked (the
// banner) and today's deep work (the gauge's arc). The moment both have arrived, from the start,
// asked through the test hooks every 20 ms.
double settled(Child &child) {
    const std::regex answer("^pelto-test: eval (settled|pending)$");
    for (int i = 0; i < 6000; ++i) {
        child.send("eval (Registry.linkedDevices.hasData || Registry.linkedDevices.hasError) && "
                   "Registry.todayDeepWorkSeconds.hasData ? 'settled' : 'pending'");
        const auto match = child.waitFor(answer, 30s);
        if (!match)
            fail(kProgram, "the home page did not answer:\n" + child.logText());
        if ((*match)[1].str() == "settled")
            return msBetween(child.started, Clock::now());
        std::this_thread::sleep_for(20ms);
    }
    fail(kProgram, "the home page did not settle:\n" + child.logText());
    return 0;
}

void hook(Child &child, const std::string &expression, const std::string &tag) {
    child.send("eval " + expression + ", '" + tag + "'");
    if (!child.waitFor(std::regex("^pelto-test: eval " + tag + "$"), 30s))
        fail(kProgram, "the hook \"" + expression + "\" failed:\n" + child.logText());
}

// Every figure of every round, by name.
std::map<std::string, std::vector<double>> g_values;
std::vector<std::string> g_order;

void record(const std::string &name, double value) {
    if (!g_values.count(name))
        g_order.push_back(name);
    g_values[name].push_back(value);
}

void recordCost(const std::string &name, const Cost &cost) {
    record(name + " cpu", cost.cpuPercent);
    record(name + " fps", cost.fps);
}

std::map<std::string, std::string> traced(std::map<std::string, std::string> env) {
    env["PELTO_TRACE_FRAMES"] = "1";
    env["QSG_RENDER_TIMING"] = "1";
    return env;
}

void bareRound(const std::string &baseline, const std::string &video, int seconds,
               const std::map<std::string, std::string> &env) {
    {
        Child bare({baseline, "idle"}, traced(env));
        record("bare first frame ms", firstFrame(bare, "bare"));
        settle(bare, 3s);
        record("bare rss MB", rssMb(bare.pid));
        recordCost("bare idle", measure(bare, seconds));
    }
    for (const char *mode : {"text", "roll"}) {
        Child bare({baseline, mode}, traced(env));
        (void)firstFrame(bare, "bare");
        settle(bare, 3s);
        recordCost(std::string("bare ") + mode, measure(bare, seconds));
    }
    {
        Child bare({baseline, "video", video}, traced(env));
        record("bare video first frame ms", firstFrame(bare, "bare"));
        settle(bare, 3s);
        record("bare video rss MB", rssMb(bare.pid));
        recordCost("bare video", measure(bare, seconds));
    }
}

void peltoRound(const std::string &pelto, const SignedInBackend &backend, bool video, int round,
                int seconds) {
    const std::string name = video ? "pelto video" : "pelto";
    auto env = traced(backend.signedInHome(name + "-" + std::to_string(round)));
    env["PELTO_TEST_HOOKS"] = "1";
    if (video)
        env["PELTO_WALLPAPER_PLAYER"] = "video";
    Child host({pelto}, env);
    record(name + " first frame ms", firstFrame(host, "/home"));
    record(name + " settled ms", settled(host));
    settle(host, 3s);
    record(name + " rss MB", rssMb(host.pid));
    settle(host, 2s);
    recordCost(name + " home idle", measure(host, seconds));

    hook(host, "Registry.deepSessionController.startSession(90)", "started");
    // The sidebar narrows and the first digits roll.
    settle(host, 4s);
    recordCost(name + " session", measure(host, seconds));
    record(name + " session rss MB", rssMb(host.pid));

    hook(host, "Window.window.hide()", "hidden");
    settle(host, 3s);
    recordCost(name + " hidden", measure(host, seconds));
    if (!video) {
        hook(host, "Window.window.showNormal()", "shown");
        settle(host, 3s);
        hook(host, "Window.window.showMinimized()", "minimised");
        settle(host, 3s);
        recordCost(name + " minimised", measure(host, seconds));
    }
}

// --- resident memory over a session with switches ---------------------------------------------

double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

struct Resident {
    double rss = 0;
    double anon = 0;
    double file = 0;
};

Resident residentOf(pid_t pid) {
    return {static_cast<double>(statusValue(pid, "VmRSS")) / 1024.0,
            static_cast<double>(statusValue(pid, "RssAnon")) / 1024.0,
            static_cast<double>(statusValue(pid, "RssFile")) / 1024.0};
}

// Applications the user goes to during the session, as X windows (instance, class, title):
// work, chat, a browser on a work page and on a video site, music.
struct SwitchTarget {
    const char *instance;
    const char *wmClass;
    const char *title;
};
const SwitchTarget kSwitchTargets[] = {
    {"code", "Code", "DesktopCostBench.cpp - pelto"},
    {"gnome-terminal-server", "Gnome-terminal", "build: cmake --build"},
    {"slack", "Slack", "general | team chat"},
    {"firefox-esr", "firefox-esr", "Design notes - Mozilla Firefox"},
    {"firefox-esr", "firefox-esr", "Cat videos - YouTube - Mozilla Firefox"},
    {"spotify", "Spotify", "Focus playlist"},
};

// The App's main window among the managed windows of process `pid` (the largest of them).
Window mainWindowOf(X &x, pid_t pid) {
    const Atom clientList = XInternAtom(x.display, "_NET_CLIENT_LIST", False);
    const Atom wmPid = XInternAtom(x.display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count = 0;
    unsigned long after;
    unsigned char *data = nullptr;
    Window best = 0;
    long bestArea = 0;
    if (XGetWindowProperty(x.display, x.root, clientList, 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr)
        return 0;
    const auto *windows = reinterpret_cast<unsigned long *>(data);
    for (unsigned long i = 0; i < count; ++i) {
        unsigned char *pidData = nullptr;
        unsigned long pidCount = 0;
        if (XGetWindowProperty(x.display, windows[i], wmPid, 0, 1, False, XA_CARDINAL, &type,
                               &format, &pidCount, &after, &pidData) == Success &&
            pidData != nullptr && pidCount == 1 &&
            static_cast<pid_t>(reinterpret_cast<unsigned long *>(pidData)[0]) == pid) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(x.display, windows[i], &attributes) &&
                long(attributes.width) * attributes.height > bestArea) {
                bestArea = long(attributes.width) * attributes.height;
                best = windows[i];
            }
        }
        if (pidData != nullptr)
            XFree(pidData);
    }
    XFree(data);
    return best;
}

// Asks openbox to activate `window`; whether it did within two seconds.
bool activate(X &x, Window window) {
    x.requestActivation(window);
    const auto deadline = Clock::now() + 2s;
    while (Clock::now() < deadline) {
        if (x.activeWindow() == window)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// How many rows the agent wrote and how many of them the App took.
std::pair<long long, long long> agentRows(const std::string &path) {
    sqlite3 *db = nullptr;
    long long rows = 0;
    long long taken = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*), coalesce(sum(synced), 0) FROM events", -1,
                               &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            rows = sqlite3_column_int64(stmt, 0);
            taken = sqlite3_column_int64(stmt, 1);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return {rows, taken};
}

void printResident(const std::string &label, const Resident &resident) {
    std::printf("  %-10s %8.1f %8.1f %8.1f\n", label.c_str(), resident.rss, resident.anon,
                resident.file);
}

double bareResident(const std::vector<std::string> &argv,
                    const std::map<std::string, std::string> &env) {
    Child bare(argv, traced(env));
    (void)firstFrame(bare, "bare");
    settle(bare, 3s);
    return residentOf(bare.pid).rss;
}

void memoryRun(const std::string &pelto, const SignedInBackend &backend, bool video, int minutes) {
    const std::string name = video ? "memory-video" : "memory-still";
    auto env = backend.signedInHome(name);
    std::filesystem::create_directories(env.at("XDG_STATE_HOME") + "/pelto");
    const std::string database = env.at("XDG_DATA_HOME") + "/pelto/agent_events.db";
    // The agent records the switches into this home, as it runs beside the App all day.
    Child agent({(std::filesystem::path(pelto).parent_path() / "PeltoAgent").string()}, env);
    waitForDatabaseRow(kProgram, database, "events", 0, Clock::now() + 30s);

    env["PELTO_TEST_HOOKS"] = "1";
    env["PELTO_TRACE_FRAMES"] = "1";
    env["PELTO_WALLPAPER_PLAYER"] = video ? "video" : "still";
    Child host({pelto}, env);
    (void)firstFrame(host, "/home");
    (void)settled(host);
    settle(host, 3s);
    const double loadBefore = loadAverage();
    std::vector<std::pair<std::string, Resident>> series{{"3 s", residentOf(host.pid)}};

    hook(host, "Registry.deepSessionController.startSession(90)", "started");
    X x(kProgram);
    std::vector<Window> windows;
    for (const SwitchTarget &target : kSwitchTargets)
        windows.push_back(x.makeWindow(target.instance, target.wmClass, target.title));
    const Window own = mainWindowOf(x, host.pid);

    Pacing pacing(3000, 9000);
    const auto started = Clock::now();
    auto nextSwitch = started + pacing.next();
    int switches = 0;
    int missed = 0;
    for (int minute = 1; minute <= minutes;) {
        const auto now = Clock::now();
        if (now >= nextSwitch) {
            // One switch in five goes back to the App, the rest to another application.
            const Window target = own != 0 && switches % 5 == 4
                                      ? own
                                      : windows[static_cast<size_t>(switches) % windows.size()];
            ++switches;
            if (!activate(x, target))
                ++missed;
            nextSwitch = Clock::now() + pacing.next();
        }
        if (now >= started + std::chrono::minutes(minute)) {
            series.emplace_back(std::to_string(minute) + " min", residentOf(host.pid));
            std::fprintf(stderr, "%s: %d min, %.1f MB\n", name.c_str(), minute,
                         series.back().second.rss);
            ++minute;
            continue;
        }
        (void)host.waitFor(kNever, 1s);
        agent.drain();
    }
    const auto [rows, taken] = agentRows(database);

    std::printf("\n%s, a session with %d switches (%d not taken by the window manager), "
                "load average %.1f / %.1f; the agent wrote %lld rows, the App took %lld\n",
                video ? "pelto, video forced" : "pelto, still picture", switches, missed,
                loadBefore, loadAverage(), rows, taken);
    std::printf("  %-10s %8s %8s %8s   (MB)\n", "after", "resident", "anon", "file");
    for (const auto &[label, resident] : series)
        printResident(label, resident);
    const double first = series.front().second.rss;
    const double minuteOne = series.size() > 1 ? series[1].second.rss : first;
    const double last = series.back().second.rss;
    double peak = first;
    for (const auto &entry : series)
        peak = std::max(peak, entry.second.rss);
    std::printf("  growth: %+.1f MB from 3 s, %+.1f MB from the first minute; peak %.1f MB\n",
                last - first, last - minuteOne, peak);
}

int memoryMain(const std::string &pelto, const std::string &devbackend, const std::string &baseline,
               const std::string &video, const std::string &players, int minutes) {
    if (players != "still" && players != "video" && players != "both") {
        std::fprintf(stderr, "%s: the player is still, video or both, not %s\n", kProgram,
                     players.c_str());
        return 2;
    }
    const SignedInBackend backend(kProgram, pelto, devbackend);
    const double bare = bareResident({baseline, "idle"}, backend.signedOutHome("bare-memory"));
    std::printf("Resident memory over a session with switches, %d minutes; nproc %ld\n", minutes,
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("bare window, 3 s: %.1f MB\n", bare);
    if (players != "still") {
        const double bareVideo =
            bareResident({baseline, "video", video}, backend.signedOutHome("bare-video-memory"));
        std::printf("bare video window, 3 s: %.1f MB\n", bareVideo);
    }
    std::fflush(stdout);
    if (players != "video") {
        memoryRun(pelto, backend, false, minutes);
        std::fflush(stdout);
    }
    if (players != "still")
        memoryRun(pelto, backend, true, minutes);
    return 0;
}

struct Stats {
    double min = 0;
    double median = 0;
    double max = 0;
};

Stats statsOf(const std::vector<double> &values) {
    return {percentile(values, 0), percentile(values, 0.5), percentile(values, 1)};
}

// The per-round ratios of `name` to `base`.
std::vector<double> ratios(const std::string &name, const std::string &base) {
    std::vector<double> out;
    const auto &a = g_values[name];
    const auto &b = g_values[base];
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        out.push_back(b[i] > 0 ? a[i] / b[i] : 0);
    return out;
}

void row(const std::string &label, const std::string &name, const std::string &base,
         const char *unit, double aim) {
    if (!g_values.count(name))
        return;
    const Stats value = statsOf(g_values[name]);
    std::printf("%-34s %8.2f / %8.2f / %8.2f %-3s", label.c_str(), value.min, value.median,
                value.max, unit);
    if (!base.empty() && g_values.count(base) && statsOf(g_values[base]).min <= 0) {
        // A bare idle window can take no measurable CPU at all: no ratio to it, only the figure.
        std::printf("   × %-16s baseline 0, no ratio", base.c_str());
    } else if (!base.empty() && g_values.count(base)) {
        const Stats ratio = statsOf(ratios(name, base));
        std::printf("   × %-16s %5.2f / %5.2f / %5.2f", base.c_str(), ratio.min, ratio.median,
                    ratio.max);
        if (aim > 0)
            std::printf("  (aim ≤ %.1f: %s)", aim, ratio.median <= aim ? "met" : "missed");
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s PELTO DEVBACKEND BASELINE VIDEO_FILE [SECONDS [ROUNDS]]\n"
                     "       %s PELTO DEVBACKEND BASELINE VIDEO_FILE memory "
                     "[still|video|both [MINUTES]]\n",
                     kProgram, kProgram);
        return 2;
    }
    const std::string pelto = argv[1];
    const std::string devbackend = argv[2];
    const std::string baseline = argv[3];
    const std::string video = argv[4];
    if (argc > 5 && std::strcmp(argv[5], "memory") == 0)
        return memoryMain(pelto, devbackend, baseline, video, argc > 6 ? argv[6] : "both",
                          argc > 7 ? std::atoi(argv[7]) : 10);
    const int seconds = argc > 5 ? std::atoi(argv[5]) : 15;
    const int rounds = argc > 6 ? std::atoi(argv[6]) : 3;
    const SignedInBackend backend(kProgram, pelto, devbackend);

    std::vector<double> loads;
    for (int round = 0; round < rounds; ++round) {
        loads.push_back(loadAverage());
        bareRound(baseline, video, seconds, backend.signedOutHome("bare-" + std::to_string(round)));
        peltoRound(pelto, backend, false, round, seconds);
        peltoRound(pelto, backend, true, round, seconds);
        loads.push_back(loadAverage());
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }

    const Stats load = statsOf(loads);
    std::printf("%d rounds, %d s per figure, load average %.1f / %.1f / %.1f (min / median / "
                "max), nproc %ld; figures min / median / max\n",
                rounds, seconds, load.min, load.median, load.max, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("\nCPU (one core = 100 %%)\n");
    row("bare idle", "bare idle cpu", "", "%", 0);
    row("bare text 1 Hz", "bare text cpu", "", "%", 0);
    row("bare roll", "bare roll cpu", "", "%", 0);
    row("bare video", "bare video cpu", "", "%", 0);
    row("pelto home idle (default player)", "pelto home idle cpu", "bare text cpu", "%", 1.5);
    row("pelto session (default player)", "pelto session cpu", "bare roll cpu", "%", 1.5);
    row("pelto hidden", "pelto hidden cpu", "bare idle cpu", "%", 1.5);
    row("pelto minimised", "pelto minimised cpu", "bare idle cpu", "%", 1.5);
    row("pelto home idle, video", "pelto video home idle cpu", "bare video cpu", "%", 1.5);
    row("pelto session, video", "pelto video session cpu", "bare video cpu", "%", 1.5);
    row("pelto hidden, video", "pelto video hidden cpu", "bare idle cpu", "%", 1.5);
    std::printf("\nFrames a second\n");
    for (const char *state : {"bare idle", "bare text", "bare roll", "bare video",
                              "pelto home idle", "pelto session", "pelto hidden", "pelto minimised",
                              "pelto video home idle", "pelto video session", "pelto video hidden"})
        row(state, std::string(state) + " fps", "", "/s", 0);
    std::printf("\nFirst frame, cold start\n");
    row("bare", "bare first frame ms", "", "ms", 0);
    row("bare video", "bare video first frame ms", "", "ms", 0);
    row("pelto /home (default player)", "pelto first frame ms", "bare first frame ms", "ms", 2.0);
    row("pelto /home, video", "pelto video first frame ms", "bare first frame ms", "ms", 2.5);
    row("pelto /home settled (default)", "pelto settled ms", "bare first frame ms", "ms", 2.0);
    row("pelto /home settled, video", "pelto video settled ms", "bare first frame ms", "ms", 2.5);
    std::printf("\nResident memory\n");
    row("bare, 3 s", "bare rss MB", "", "MB", 0);
    row("bare video, 3 s", "bare video rss MB", "", "MB", 0);
    row("pelto (default player), 3 s", "pelto rss MB", "", "MB", 0);
    row("pelto, after the session figure", "pelto session rss MB", "", "MB", 0);
    row("pelto video, 3 s", "pelto video rss MB", "", "MB", 0);
    row("pelto video, after the session", "pelto video session rss MB", "", "MB", 0);
    return 0;
}
