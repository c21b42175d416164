// Whole-process start-up of the App against a bare Qt Quick window, under Xvfb.
//
//   startup_bench PELTO BARE DEVBACKEND [ROUNDS]
//
// Starts the devbackend on a free loopback port, prepares once a preferences file with a stored
// session and completed onboarding (by signing a user up through the host's test hooks), then
// runs ROUNDS rounds (default 7) of three starts, interleaved: the bare window, `pelto` in a fresh
// home (it shows "/auth") and `pelto` over the prepared preferences (it shows "/home" with the
// session restored). Each start is timed from just before fork() to the first frame of its
// target (each program writes that moment, CLOCK_MONOTONIC, the clock steady_clock reads here);
// about three seconds later its resident memory is read from /proc, then it is ended with
// SIGTERM. Plain program, no Qt.
#include "ChildProcess.h"
#include "ProcessBench.h"

#include <map>
#include <regex>

namespace {

using namespace pelto::bench;
using namespace std::chrono_literals;

const char *kProgram = "startup_bench";

double monotonicMs(Clock::time_point at) {
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

struct Sample {
    double firstFrameMs = 0;
    double rssMb = 0;
};

// One start: the time to the first frame of `target` and the resident memory ~3 s later.
Sample measure(const std::vector<std::string> &argv, std::map<std::string, std::string> env,
               const std::string &target) {
    env["PELTO_TRACE_FRAMES"] = "1";
    Child child(argv, env);
    const std::regex frame("^pelto: first frame of " + target + " at ([0-9.]+) ms");
    const auto match = child.waitFor(frame, 120s);
    if (!match)
        fail(kProgram, argv[0] + " showed no frame of " + target + ":\n" + child.logText());
    Sample sample;
    sample.firstFrameMs = std::stod((*match)[1].str()) - monotonicMs(child.started);
    std::this_thread::sleep_for(3s);
    sample.rssMb = static_cast<double>(statusValue(child.pid, "VmRSS")) / 1024.0;
    child.end();
    return sample;
}

void report(const char *name, const std::vector<Sample> &samples) {
    std::vector<double> frames;
    std::vector<double> rss;
    for (const Sample &s : samples) {
        frames.push_back(s.firstFrameMs);
        rss.push_back(s.rssMb);
    }
    std::printf("%-34s first frame %7.0f / %7.0f / %7.0f ms   RSS %6.1f / %6.1f / %6.1f MB\n", name,
                percentile(frames, 0), percentile(frames, 0.5), percentile(frames, 1),
                percentile(rss, 0), percentile(rss, 0.5), percentile(rss, 1));
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PELTO BARE DEVBACKEND [ROUNDS]\n", kProgram);
        return 2;
    }
    const std::string pelto = argv[1];
    const std::string bare = argv[2];
    const std::string devbackend = argv[3];
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 7;
    // A stored session with onboarding completed: a user signs up through the host's hooks.
    const SignedInBackend backend(kProgram, pelto, devbackend);

    std::vector<Sample> bareSamples;
    std::vector<Sample> authSamples;
    std::vector<Sample> homeSamples;
    for (int round = 0; round < rounds; ++round) {
        bareSamples.push_back(
            measure({bare}, freshHome(backend.root(), "bare-" + std::to_string(round)), "bare"));
        authSamples.push_back(
            measure({pelto}, backend.signedOutHome("auth-" + std::to_string(round)), "/auth"));
        homeSamples.push_back(
            measure({pelto}, backend.signedInHome("home-" + std::to_string(round)), "/home"));
        std::fprintf(stderr, "round %d: bare %.0f ms, /auth %.0f ms, /home %.0f ms\n", round + 1,
                     bareSamples.back().firstFrameMs, authSamples.back().firstFrameMs,
                     homeSamples.back().firstFrameMs);
    }

    std::printf("%d rounds (min / median / max)\n", rounds);
    report("bare QQuickView + Rectangle", bareSamples);
    report("pelto, signed out (/auth)", authSamples);
    report("pelto, session restored (/home)", homeSamples);
    return 0;
}
