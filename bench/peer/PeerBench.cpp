// The agent beside a 1 Hz xprop poller, both watching the same switches on one X server.
//
//   peer_bench PATH_TO_PeltoAgent PATH_TO_xprop-poller [SWITCHES [IDLE_SECONDS]]
//
// Run it through tests/support/with-x11 (bench/peer/run-peer-bench does). It makes two windows
// of different applications, starts the agent and the poller (bench/peer/xprop-poller), waits
// until both have recorded the front window, then activates the windows in turn through the
// window manager, 1.5-2.5 s apart with jitter (a fixed gap would lock onto the poll and give the
// poller the same latency every time), then leaves both alone for IDLE_SECONDS. For each
// watcher it prints CPU per 100 switches and per idle minute, peak RSS and switch-to-row
// latency, and the poller's figures as multiples of the agent's.
//
// CPU: the agent's from /proc (it is one process); the poller's from its own and its waited-for
// children's rusage, which it writes when sent SIGUSR1, so every xprop it ran counts. Neither
// includes the X server's work for their requests. Latency runs from the moment the root's
// _NET_ACTIVE_WINDOW names the new window to the moment this program, reading each watcher's
// database, sees the row.

#include "../support/ProcessBench.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

using namespace pelto::bench;

namespace {

constexpr const char *kProgram = "peer_bench";

pid_t spawn(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &arg : args) {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        fail(kProgram, "cannot start " + args[0]);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// What the poller says about itself when asked.
struct PollerStats {
    double cpuSeconds = 0;
    long long ownPeakKb = 0;
};

class Poller {
public:
    Poller(const std::string &script, const std::string &database, const std::string &stats)
        : m_stats(stats) {
        m_pid = spawn({script, database, stats});
    }

    PollerStats ask() {
        kill(m_pid, SIGUSR1);
        ++m_asked;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (true) {
            std::ifstream in(m_stats);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
            }
            if (static_cast<int>(lines.size()) >= m_asked) {
                PollerStats stats;
                std::sscanf(lines[static_cast<std::size_t>(m_asked - 1)].c_str(), "%lf %lld",
                            &stats.cpuSeconds, &stats.ownPeakKb);
                return stats;
            }
            if (Clock::now() > deadline) {
                fail(kProgram, "the poller did not report its usage");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    pid_t pid() const { return m_pid; }

private:
    std::string m_stats;
    pid_t m_pid = 0;
    int m_asked = 0;
};

// The most memory the poller and the xprop it is running held at one moment: its own RSS plus
// that of each child that has become xprop. A child still sharing the poller's image before its
// exec is left out, and so is rusage's maxrss, which for a spawned child reports that shared
// image rather than xprop's own.
class FootprintSampler {
public:
    explicit FootprintSampler(pid_t pid)
        : m_pid(pid) {}

    void sample() {
        long long kb = statusValue(m_pid, "VmRSS");
        std::ifstream children("/proc/" + std::to_string(m_pid) + "/task/" + std::to_string(m_pid) +
                               "/children");
        for (pid_t child; children >> child;) {
            std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name == "xprop") {
                const long long childKb = statusValue(child, "VmRSS");
                kb += std::max(childKb, 0LL);
                m_childPeakKb = std::max(m_childPeakKb, childKb);
            }
        }
        m_peakKb = std::max(m_peakKb, kb);
    }
    long long peakKb() const { return m_peakKb; }
    long long childPeakKb() const { return m_childPeakKb; }

private:
    pid_t m_pid;
    long long m_peakKb = 0;
    long long m_childPeakKb = 0;
};

struct Row {
    const char *label;
    double agent;
    double poller;
    const char *unit;
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        fail(kProgram,
             "usage: peer_bench PATH_TO_PeltoAgent PATH_TO_xprop-poller [SWITCHES [IDLE_SECONDS]]");
    }
    const std::string agentPath = argv[1];
    const std::string pollerPath = argv[2];
    const int switches = argc > 3 ? std::atoi(argv[3]) : 100;
    const int idleSeconds = argc > 4 ? std::atoi(argv[4]) : 60;

    const std::string root = makeAgentHome(kProgram, "pelto-peer-bench");
    const std::string data = root + "/data";
    const std::string agentDb = data + "/pelto/agent_events.db";
    const std::string pollerDb = root + "/poller.db";

    X x(kProgram);
    const Window windows[2] = {x.makeWindow("alpha", "BenchAlpha", "Alpha — report.odt"),
                               x.makeWindow("beta", "BenchBeta", "Beta — inbox (3)")};
    x.activate(windows[0]);

    const pid_t agent = spawn({agentPath});
    Poller poller(pollerPath, pollerDb, root + "/poller-stats");
    const auto startDeadline = Clock::now() + std::chrono::seconds(15);
    waitForDatabaseRow(kProgram, agentDb, "events", 1, startDeadline);
    waitForDatabaseRow(kProgram, pollerDb, "events", 1, startDeadline);
    RowCounter agentRows(kProgram, agentDb, "events");
    RowCounter pollerRows(kProgram, pollerDb, "events");

    // Row 1 of each names window 0; switch i adds row 1 + i naming window i % 2.
    const long long agentCpu0 = cpuNanoseconds(agent);
    const PollerStats poller0 = poller.ask();
    std::vector<double> agentMs;
    std::vector<double> pollerMs;
    Pacing pacing(1500, 2500);
    auto due = Clock::now();
    for (int i = 1; i <= switches; ++i) {
        std::this_thread::sleep_until(due);
        const auto switched = x.activate(windows[i % 2]);
        const auto deadline = switched + std::chrono::seconds(5);
        agentMs.push_back(msBetween(switched, agentRows.waitForRow(1 + i, deadline)));
        pollerMs.push_back(msBetween(
            switched, pollerRows.waitForRow(1 + i, deadline, std::chrono::milliseconds(1))));
        due = switched + pacing.next();
    }
    const long long agentCpu1 = cpuNanoseconds(agent);
    const PollerStats poller1 = poller.ask();
    const long long agentPeakKb = statusValue(agent, "VmHWM");

    // Idle: sample the poller's memory every millisecond; an xprop lives for a few.
    FootprintSampler footprint(poller.pid());
    const auto idleEnd = Clock::now() + std::chrono::seconds(idleSeconds);
    while (Clock::now() < idleEnd) {
        footprint.sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const long long agentCpu2 = cpuNanoseconds(agent);
    const PollerStats poller2 = poller.ask();

    const long long agentRecorded = agentRows.maxRowId() - 1;
    const long long pollerRecorded = pollerRows.maxRowId() - 1;
    const int agentStatus = stop(agent);
    stop(poller.pid());
    std::system(("rm -rf '" + root + "'").c_str());

    const double per100 = 100.0 / switches;
    const double perMinute = 60.0 / idleSeconds;
    const std::vector<Row> table{
        {"CPU per 100 switches", static_cast<double>(agentCpu1 - agentCpu0) / 1e6 * per100,
         (poller1.cpuSeconds - poller0.cpuSeconds) * 1e3 * per100, "ms"},
        {"CPU per idle minute", static_cast<double>(agentCpu2 - agentCpu1) / 1e6 * perMinute,
         (poller2.cpuSeconds - poller1.cpuSeconds) * 1e3 * perMinute, "ms"},
        {"peak RSS (with children)", agentPeakKb / 1024.0,
         std::max(footprint.peakKb(), poller2.ownPeakKb) / 1024.0, "MB"},
        {"switch-to-row latency, median", percentile(agentMs, 0.5), percentile(pollerMs, 0.5),
         "ms"},
        {"switch-to-row latency, p99", percentile(agentMs, 0.99), percentile(pollerMs, 0.99), "ms"},
    };
    std::printf("%d switches 1.5-2.5 s apart, then %d idle seconds; recorded: agent %lld, "
                "poller %lld\n",
                switches, idleSeconds, agentRecorded, pollerRecorded);
    std::printf("%-31s %12s %12s %9s\n", "", "agent", "poller", "poller/agent");
    for (const Row &row : table) {
        std::printf("%-31s %9.2f %-2s %9.2f %-2s %8.1fx\n", row.label, row.agent, row.unit,
                    row.poller, row.unit, row.agent > 0 ? row.poller / row.agent : 0.0);
    }
    std::printf("poller peak RSS: %.1f MB itself (VmHWM), %.1f MB its largest xprop\n",
                poller2.ownPeakKb / 1024.0, footprint.childPeakKb() / 1024.0);
    std::printf("agent exit status %d\n", agentStatus);
    return agentRecorded == switches && pollerRecorded == switches && agentStatus == 0 ? 0 : 1;
}
