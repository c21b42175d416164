// The App's CPU on the home page during a running session, whole process, under Xvfb.
//
//   home_cpu_bench PELTO DEVBACKEND [SECONDS]
//
// Starts the devbackend on a free loopback port, prepares once a signed-up, onboarded user, then
// starts `pelto` over that user's preferences twice, with the video background off (the video
// setting off and the wallpaper's still picture: PELTO_WALLPAPER_PLAYER=still) and on. In
// each run it starts a 90-minute session through the host's test hooks, lets the page settle for
// 5 s, and measures over SECONDS (default 60): the CPU time of the whole process (all threads,
// from /proc/<pid>/stat) as a share of one core, the threads that used most of it, and Qt Quick's
// own per-frame timing (QSG_RENDER_TIMING): the longest frame's GUI-thread part (animations,
// polish and the wait for the synchronisation, which includes waiting for the render thread to
// take the frame), its animations and polish alone (our QML and items), and its whole render (the
// scene graph drawing through Mesa). Plain program, no Qt.
#include "ChildProcess.h"
#include "ProcessBench.h"

#include <dirent.h>

#include <cstring>
#include <map>
#include <regex>

namespace {

using namespace pelto::bench;

const char *kProgram = "home_cpu_bench";

// CPU seconds of a process or thread from its stat file (user + system, all threads for a
// process).
double cpuSeconds(const std::string &statPath) {
    std::ifstream stat(statPath);
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        else if (i == 15)
            stime = std::stoll(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU seconds per thread name (threads of one name summed).
std::map<std::string, double> threadSeconds(pid_t pid) {
    std::map<std::string, double> out;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return out;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string base = tasks + "/" + entry->d_name;
        std::ifstream comm(base + "/comm");
        std::string name;
        std::getline(comm, name);
        out[name] += cpuSeconds(base + "/stat");
    }
    closedir(dir);
    return out;
}

struct Run {
    double cpuPercent = 0;
    std::vector<std::pair<double, std::string>> threads;
    int frames = 0;
    int longestOwnMs = 0;
    int longestPolishMs = 0;
    int longestRenderMs = 0;
};

// One run of the host on the home page with a session running.
Run measure(const std::string &pelto, const SignedInBackend &backend, bool video, int seconds) {
    auto home = backend.signedInHome(video ? "video-on" : "video-off");
    home["PELTO_TEST_HOOKS"] = "1";
    home["PELTO_TRACE_FRAMES"] = "1";
    home["QSG_RENDER_TIMING"] = "1";
    // The frame's wallpaper plays whatever the video setting says (the setting is read by the
    // sign-in page, onboarding and the presets strip); without video it shows the wallpaper's
    // still picture.
    if (!video)
        home["PELTO_WALLPAPER_PLAYER"] = "still";

    Child host({pelto}, home);
    if (!host.waitFor(std::regex("^pelto: first frame of /home "), 120s))
        fail(kProgram, "the host did not show /home:\n" + host.logText());
    host.send(std::string("eval Registry.videoBgEnabled.value = ") + (video ? "true" : "false") +
              ", 'video'");
    if (!host.waitFor(std::regex("^pelto-test: eval video$"), 30s))
        fail(kProgram, "the video setting was not taken:\n" + host.logText());
    host.send("eval Registry.deepSessionController.startSession(90), 'started'");
    if (!host.waitFor(std::regex("^pelto-test: eval started$"), 30s))
        fail(kProgram, "no session started:\n" + host.logText());
    // The sidebar's narrowing and the first roll of the digits; the output is read meanwhile, so
    // the host never blocks on a full pipe.
    const std::regex never("^pelto-bench: never$");
    (void)host.waitFor(never, 5s);
    // Frames from here on.
    const size_t firstLine = host.log.size();

    const std::string stat = "/proc/" + std::to_string(host.pid) + "/stat";
    const double cpuBefore = cpuSeconds(stat);
    const auto threadsBefore = threadSeconds(host.pid);
    const auto started = Clock::now();
    (void)host.waitFor(never, std::chrono::seconds(seconds));
    const double wall = msBetween(started, Clock::now()) / 1000.0;
    const double cpuAfter = cpuSeconds(stat);
    const auto threadsAfter = threadSeconds(host.pid);

    Run run;
    run.cpuPercent = (cpuAfter - cpuBefore) / wall * 100.0;
    for (const auto &[name, after] : threadsAfter) {
        const auto before = threadsBefore.find(name);
        const double used = after - (before == threadsBefore.end() ? 0 : before->second);
        if (used > 0)
            run.threads.emplace_back(used / wall * 100.0, name);
    }
    std::sort(run.threads.rbegin(), run.threads.rend());

    // Qt Quick's frame timing lines, GUI thread and render thread.
    const std::regex gui("polish=(\\d+)\\s*ms, lock=(\\d+)\\s*ms, blockedForSync=(\\d+)\\s*ms, "
                         "animations=(\\d+)\\s*ms");
    const std::regex render("frame rendered in (\\d+)\\s*ms");
    for (size_t i = firstLine; i < host.log.size(); ++i) {
        std::smatch match;
        if (std::regex_search(host.log[i], match, gui)) {
            ++run.frames;
            const int own = std::stoi(match[1]) + std::stoi(match[3]) + std::stoi(match[4]);
            run.longestOwnMs = std::max(run.longestOwnMs, own);
            run.longestPolishMs =
                std::max(run.longestPolishMs, std::stoi(match[1]) + std::stoi(match[4]));
        } else if (std::regex_search(host.log[i], match, render)) {
            run.longestRenderMs = std::max(run.longestRenderMs, std::stoi(match[1]));
        }
    }
    host.end();
    return run;
}

void report(const char *name, const Run &run, int seconds) {
    std::printf("%-22s CPU %5.2f %% of one core   frames %5d (%.1f/s)   longest frame: GUI %3d ms "
                "(animations + polish %d ms), render %3d ms\n",
                name, run.cpuPercent, run.frames, run.frames / static_cast<double>(seconds),
                run.longestOwnMs, run.longestPolishMs, run.longestRenderMs);
    for (size_t i = 0; i < run.threads.size() && i < 5; ++i)
        std::printf("    %6.2f %%  %s\n", run.threads[i].first, run.threads[i].second.c_str());
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PELTO DEVBACKEND [SECONDS]\n", kProgram);
        return 2;
    }
    const std::string pelto = argv[1];
    const std::string devbackend = argv[2];
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 60;
    const SignedInBackend backend(kProgram, pelto, devbackend);

    const Run off = measure(pelto, backend, false, seconds);
    const Run on = measure(pelto, backend, true, seconds);
    std::printf("home page, session running, %d s each\n", seconds);
    report("video background off", off, seconds);
    report("video background on", on, seconds);
    return 0;
}
