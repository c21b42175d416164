// Whole-process measurement of PeltoAgent under a real X server with a window manager: CPU time
// and latency per recorded application switch, peak memory, and CPU while nothing happens.
//
//   agent_switch_bench PATH_TO_PeltoAgent [SWITCHES [IDLE_SECONDS [PACED_SWITCHES]]]
//
// Run it through tests/support/with-x11 (bench/agent/run-agent-bench does). It makes two windows
// of different applications, starts the agent in a temporary home, activates the windows in
// turn and, for each switch, takes the time from the window manager's _NET_ACTIVE_WINDOW change
// to the moment the agent's row is committed (seen by a reader of the database, as the App sees
// it). The agent's own CPU time comes from /proc, so the driver's polling does not count.
//
// Two kinds of switches: SWITCHES back to back (each as soon as the last row is in), then
// PACED_SWITCHES 1-2 s apart, as a person switches. Between paced switches the agent goes back
// to sleep, so each switch also pays for waking it, which back-to-back switches mostly do not.

#include "../support/ProcessBench.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

using namespace pelto::bench;

namespace {

constexpr const char *kProgram = "agent_switch_bench";

struct Phase {
    int switches = 0;
    double seconds = 0;
    long long cpuNs = 0;
    long long waits = 0;
    std::vector<double> latenciesMs;
    std::vector<double> windowManagerMs;

    void print(const char *name) const {
        std::printf("%s: %d switches in %.1f s\n", name, switches, seconds);
        std::printf("  agent CPU per switch        %.3f ms\n",
                    static_cast<double>(cpuNs) / 1e6 / switches);
        std::printf("  agent waits per switch      %.2f (poll wake-ups and X round trips)\n",
                    static_cast<double>(waits) / switches);
        std::printf("  switch-to-row latency       median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    percentile(latenciesMs, 0.5), percentile(latenciesMs, 0.99),
                    percentile(latenciesMs, 1.0));
        std::printf("  window manager switch time  median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    percentile(windowManagerMs, 0.5), percentile(windowManagerMs, 0.99),
                    percentile(windowManagerMs, 1.0));
    }
};

// Runs `count` switches whose rows are `firstRow` onwards. Row r is written by switch r - 1 (row
// 1 names the front window at start, window 0), which goes to window (r - 1) % 2. With a
// pacing, each switch waits for its gap after the one before, else it follows as soon as the
// last row is in.
Phase runSwitches(X &x, RowCounter &rows, pid_t agent, const Window (&windows)[2], int count,
                  long long firstRow, Pacing *pacing) {
    Phase phase;
    phase.switches = count;
    phase.latenciesMs.reserve(static_cast<std::size_t>(count));
    const long long cpuBefore = cpuNanoseconds(agent);
    const long long waitsBefore = statusValue(agent, "voluntary_ctxt_switches");
    const auto start = Clock::now();
    auto due = start;
    for (int i = 0; i < count; ++i) {
        if (pacing != nullptr) {
            std::this_thread::sleep_until(due);
        }
        const Window target = windows[(firstRow + i - 1) % 2];
        const auto requested = Clock::now();
        const auto switched = x.activate(target);
        phase.windowManagerMs.push_back(msBetween(requested, switched));
        const auto committed = rows.waitForRow(firstRow + i, switched + std::chrono::seconds(5));
        phase.latenciesMs.push_back(msBetween(switched, committed));
        if (pacing != nullptr) {
            due = switched + pacing->next();
        }
    }
    phase.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    phase.cpuNs = cpuNanoseconds(agent) - cpuBefore;
    phase.waits = statusValue(agent, "voluntary_ctxt_switches") - waitsBefore;
    return phase;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fail(kProgram, "usage: agent_switch_bench PATH_TO_PeltoAgent [SWITCHES [IDLE_SECONDS "
                       "[PACED_SWITCHES]]]");
    }
    const std::string agentPath = argv[1];
    const int switches = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int idleSeconds = argc > 3 ? std::atoi(argv[3]) : 60;
    const int pacedSwitches = argc > 4 ? std::atoi(argv[4]) : 100;

    const std::string root = makeAgentHome(kProgram, "pelto-agent-bench");
    const std::string data = root + "/data";
    const std::string dbPath = data + "/pelto/agent_events.db";

    X x(kProgram);
    const Window windows[2] = {x.makeWindow("alpha", "BenchAlpha", "Alpha — report.odt"),
                               x.makeWindow("beta", "BenchBeta", "Beta — inbox (3)")};
    x.activate(windows[0]);

    pid_t agent = 0;
    char *agentArgv[] = {const_cast<char *>(agentPath.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&agent, agentPath.c_str(), &actions, nullptr, agentArgv, environ) != 0) {
        fail(kProgram, "cannot start " + agentPath);
    }
    posix_spawn_file_actions_destroy(&actions);

    // The agent creates the database; its first row is the front application.
    waitForDatabaseRow(kProgram, dbPath, "events", 1, Clock::now() + std::chrono::seconds(10));
    RowCounter rows(kProgram, dbPath, "events");

    const Phase backToBack = runSwitches(x, rows, agent, windows, switches, 2, nullptr);
    Pacing pacing(1000, 2000);
    const Phase paced = runSwitches(x, rows, agent, windows, pacedSwitches, 2 + switches, &pacing);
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
    const long long recorded = rows.maxRowId() - 1;
    std::system(("rm -rf '" + root + "'").c_str());

    const int expected = switches + pacedSwitches;
    std::printf("switches recorded           %lld of %d\n", recorded, expected);
    if (switches > 0) {
        backToBack.print("back to back");
    }
    if (pacedSwitches > 0) {
        paced.print("paced, 1-2 s apart");
    }
    std::printf("agent peak RSS              %.1f MB (now %.1f MB)\n", peakRssKb / 1024.0,
                rssKb / 1024.0);
    std::printf("agent CPU while idle        %.3f ms over %d s (%lld wake-ups)\n",
                static_cast<double>(cpuIdleAfter - cpuIdleBefore) / 1e6, idleSeconds,
                wakeupsAfter - wakeupsBefore);
    std::printf("agent exit status           %d\n",
                WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
    return recorded == expected && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
