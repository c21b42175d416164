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
#include "ProcessBench.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <regex>

namespace {

using namespace pelto::bench;
using namespace std::chrono_literals;

const char *kProgram = "startup_bench";

// A child process whose standard output (and, merged, standard error) is read line by line;
// its standard input is a pipe for the host's test hooks.
class Child {
public:
    Child(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env) {
        int out[2];
        int in[2];
        if (pipe(out) != 0 || pipe(in) != 0)
            fail(kProgram, "pipe failed");
        started = Clock::now();
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            dup2(in[0], STDIN_FILENO);
            close(out[0]);
            close(out[1]);
            close(in[0]);
            close(in[1]);
            for (const auto &[name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            std::vector<char *> args;
            for (const std::string &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        close(in[0]);
        m_out = out[0];
        m_in = in[1];
        fcntl(m_out, F_SETFL, O_NONBLOCK);
    }
    ~Child() {
        end();
        close(m_out);
        close(m_in);
    }

    // The first line (from now on) matching `pattern`, or nothing by the deadline.
    std::optional<std::smatch> waitFor(const std::regex &pattern, std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            while (true) {
                const auto end = m_buffer.find('\n');
                if (end == std::string::npos)
                    break;
                m_line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                log.push_back(m_line);
                std::smatch match;
                if (std::regex_search(m_line, match, pattern))
                    return match;
            }
            pollfd fd{m_out, POLLIN, 0};
            if (poll(&fd, 1, 100) > 0) {
                char chunk[4096];
                const ssize_t got = read(m_out, chunk, sizeof chunk);
                if (got > 0)
                    m_buffer.append(chunk, static_cast<size_t>(got));
                else if (got == 0)
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }

    void send(const std::string &line) {
        const std::string text = line + "\n";
        if (write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            fail(kProgram, "cannot write to the host's test hooks");
    }

    void end() {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(50ms);
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
    }

    std::string logText() const {
        std::string text;
        for (const std::string &line : log)
            text += line + "\n";
        return text + m_buffer;
    }

    pid_t pid = -1;
    Clock::time_point started;
    std::vector<std::string> log;

private:
    int m_out = -1;
    int m_in = -1;
    std::string m_buffer;
    std::string m_line;
};

// A fresh home for one start: the XDG folders the App reads and writes, all under one folder.
std::map<std::string, std::string> freshHome(const std::string &root, const std::string &name) {
    const std::string home = root + "/" + name;
    std::map<std::string, std::string> env{
        {"XDG_DATA_HOME", home + "/data"},
        {"XDG_CONFIG_HOME", home + "/config"},
        {"XDG_CACHE_HOME", home + "/cache"},
        {"XDG_STATE_HOME", home + "/state"},
    };
    for (const auto &[key, folder] : env)
        std::filesystem::create_directories(folder);
    return env;
}

std::string preferencesIn(const std::map<std::string, std::string> &home) {
    return home.at("XDG_DATA_HOME") + "/quillfen/Pelto/preferences.json";
}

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
    std::string root = "/tmp/pelto-startup-bench.XXXXXX";
    if (mkdtemp(root.data()) == nullptr)
        fail(kProgram, "cannot make a temporary folder");

    // The backend, on a port of its own choosing.
    std::filesystem::create_directories(root + "/backend");
    Child backend({devbackend, "--port", "0", "--data", root + "/backend"}, {});
    const auto listening =
        backend.waitFor(std::regex("listening on (http://127\\.0\\.0\\.1:[0-9]+)"), 30s);
    if (!listening)
        fail(kProgram, "the devbackend did not start:\n" + backend.logText());
    const std::string backendUrl = (*listening)[1].str();

    // A stored session with onboarding completed: a user signs up through the host's hooks.
    auto prepared = freshHome(root, "prepared");
    {
        auto env = prepared;
        env["PELTO_BACKEND_URL"] = backendUrl;
        env["PELTO_TEST_HOOKS"] = "1";
        env["PELTO_TRACE_FRAMES"] = "1";
        Child host({pelto}, env);
        if (!host.waitFor(std::regex("^pelto: first frame of /auth "), 120s))
            fail(kProgram, "the host did not show /auth:\n" + host.logText());
        host.send("eval Registry.authController.toggleMode(), 'ok'");
        host.send("eval Registry.authController.submit('bench@example.test', 'correct horse'), "
                  "'ok'");
        if (!host.waitFor(std::regex("^pelto: first frame of /onboarding "), 60s))
            fail(kProgram, "the sign-up did not lead to onboarding:\n" + host.logText());
        host.send("eval Registry.onboardingController.completeOnboarding(), 'ok'");
        if (!host.waitFor(std::regex("^pelto: first frame of /home "), 60s))
            fail(kProgram, "completing onboarding did not lead home:\n" + host.logText());
        // The preferences are written in the event-loop pass after the change.
        std::this_thread::sleep_for(1s);
        host.end();
    }
    const std::string preferences = preferencesIn(prepared);
    if (access(preferences.c_str(), R_OK) != 0)
        fail(kProgram, "no preferences at " + preferences);

    std::vector<Sample> bareSamples;
    std::vector<Sample> authSamples;
    std::vector<Sample> homeSamples;
    for (int round = 0; round < rounds; ++round) {
        bareSamples.push_back(
            measure({bare}, freshHome(root, "bare-" + std::to_string(round)), "bare"));

        auto authHome = freshHome(root, "auth-" + std::to_string(round));
        authHome["PELTO_BACKEND_URL"] = backendUrl;
        authSamples.push_back(measure({pelto}, authHome, "/auth"));

        auto homeHome = freshHome(root, "home-" + std::to_string(round));
        homeHome["PELTO_BACKEND_URL"] = backendUrl;
        const std::string target = preferencesIn(homeHome);
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        std::filesystem::copy_file(preferences, target);
        homeSamples.push_back(measure({pelto}, homeHome, "/home"));
        std::fprintf(stderr, "round %d: bare %.0f ms, /auth %.0f ms, /home %.0f ms\n", round + 1,
                     bareSamples.back().firstFrameMs, authSamples.back().firstFrameMs,
                     homeSamples.back().firstFrameMs);
    }

    std::printf("%d rounds (min / median / max)\n", rounds);
    report("bare QQuickView + Rectangle", bareSamples);
    report("pelto, signed out (/auth)", authSamples);
    report("pelto, session restored (/home)", homeSamples);
    backend.end();
    std::filesystem::remove_all(root);
    return 0;
}
