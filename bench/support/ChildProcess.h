#pragma once

// The host run as a child of a whole-process benchmark: its output read line by line, its test
// hooks (PELTO_TEST_HOOKS) written to its standard input; a fresh home per start; and the
// devbackend with a signed-up, onboarded user whose preferences other starts begin from.
// Header-only, no Qt.

#include "ProcessBench.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <regex>

namespace pelto::bench {

using namespace std::chrono_literals;

// A child process whose standard output (and, merged, standard error) is read line by line;
// its standard input is a pipe for the host's test hooks.
class Child {
public:
    Child(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env) {
        int out[2];
        int in[2];
        if (pipe(out) != 0 || pipe(in) != 0)
            fail("bench", "pipe failed");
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
            while (takeLine()) {
                m_line = log.back();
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

    // Reads whatever output is waiting, without waiting for more, so that a child whose lines
    // nobody matches never blocks on a full pipe.
    void drain() {
        char chunk[4096];
        ssize_t got = 0;
        while ((got = read(m_out, chunk, sizeof chunk)) > 0)
            m_buffer.append(chunk, static_cast<size_t>(got));
        while (takeLine()) {
        }
    }

    void send(const std::string &line) {
        const std::string text = line + "\n";
        if (write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            fail("bench", "cannot write to the host's test hooks");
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
    // Moves the next whole line of output waiting in the buffer to the log; false when none.
    bool takeLine() {
        const auto end = m_buffer.find('\n');
        if (end == std::string::npos)
            return false;
        log.push_back(m_buffer.substr(0, end));
        m_buffer.erase(0, end + 1);
        return true;
    }

    int m_out = -1;
    int m_in = -1;
    std::string m_buffer;
    std::string m_line;
};

// A fresh home for one start: the XDG folders the App reads and writes, all under one folder.
// The runtime folder holds the host's single-instance lock, so a start never meets another
// benchmark's or another user session's App running at the same time.
inline std::map<std::string, std::string> freshHome(const std::string &root,
                                                    const std::string &name) {
    const std::string home = root + "/" + name;
    std::map<std::string, std::string> env{
        {"XDG_DATA_HOME", home + "/data"},      {"XDG_CONFIG_HOME", home + "/config"},
        {"XDG_CACHE_HOME", home + "/cache"},    {"XDG_STATE_HOME", home + "/state"},
        {"XDG_RUNTIME_DIR", home + "/runtime"},
    };
    for (const auto &[key, folder] : env)
        std::filesystem::create_directories(folder);
    std::filesystem::permissions(env.at("XDG_RUNTIME_DIR"), std::filesystem::perms::owner_all);
    return env;
}

inline std::string preferencesIn(const std::map<std::string, std::string> &home) {
    return home.at("XDG_DATA_HOME") + "/quillfen/Pelto/preferences.json";
}

// Signs a user up and completes onboarding through the host's hooks, in a fresh home under
// `root`, against the devbackend at `backendUrl`; the path of the preferences file it left (a
// stored session, onboarding completed).
inline std::string prepareSignedInPreferences(const char *program, const std::string &pelto,
                                              const std::string &backendUrl,
                                              const std::string &root) {
    auto prepared = freshHome(root, "prepared");
    {
        auto env = prepared;
        env["PELTO_BACKEND_URL"] = backendUrl;
        env["PELTO_TEST_HOOKS"] = "1";
        env["PELTO_TRACE_FRAMES"] = "1";
        Child host({pelto}, env);
        if (!host.waitFor(std::regex("^pelto: first frame of /auth "), 120s))
            fail(program, "the host did not show /auth:\n" + host.logText());
        host.send("eval Registry.authController.toggleMode(), 'ok'");
        host.send("eval Registry.authController.submit('bench@example.test', 'correct horse'), "
                  "'ok'");
        if (!host.waitFor(std::regex("^pelto: first frame of /onboarding "), 60s))
            fail(program, "the sign-up did not lead to onboarding:\n" + host.logText());
        host.send("eval Registry.onboardingController.completeOnboarding(), 'ok'");
        if (!host.waitFor(std::regex("^pelto: first frame of /home "), 60s))
            fail(program, "completing onboarding did not lead home:\n" + host.logText());
        // The preferences are written in the event-loop pass after the change.
        std::this_thread::sleep_for(1s);
        host.end();
    }
    const std::string preferences = preferencesIn(prepared);
    if (access(preferences.c_str(), R_OK) != 0)
        fail(program, "no preferences at " + preferences);

    return preferences;
}

// What the App's whole-process benchmarks start from: a private folder under /tmp, the
// devbackend on a loopback port of its own choosing with its data in that folder, and the
// preferences of a user signed up and onboarded against it. Ending it ends the backend and
// removes the folder.
class SignedInBackend {
public:
    SignedInBackend(const char *program, const std::string &pelto, const std::string &devbackend)
        : m_root("/tmp/" + std::string(program) + ".XXXXXX") {
        if (mkdtemp(m_root.data()) == nullptr)
            fail(program, "cannot make a temporary folder");
        std::filesystem::create_directories(m_root + "/backend");
        m_backend = std::make_unique<Child>(
            std::vector<std::string>{devbackend, "--port", "0", "--data", m_root + "/backend"},
            std::map<std::string, std::string>{});
        const auto listening =
            m_backend->waitFor(std::regex("listening on (http://127\\.0\\.0\\.1:[0-9]+)"), 30s);
        if (!listening)
            fail(program, "the devbackend did not start:\n" + m_backend->logText());
        m_url = (*listening)[1].str();
        m_preferences = prepareSignedInPreferences(program, pelto, m_url, m_root);
    }
    ~SignedInBackend() {
        m_backend->end();
        std::filesystem::remove_all(m_root);
    }
    SignedInBackend(const SignedInBackend &) = delete;
    SignedInBackend &operator=(const SignedInBackend &) = delete;

    const std::string &root() const { return m_root; }

    // A fresh home under the folder, the host pointed at the backend: a signed-out start.
    std::map<std::string, std::string> signedOutHome(const std::string &name) const {
        auto home = freshHome(m_root, name);
        home["PELTO_BACKEND_URL"] = m_url;
        return home;
    }

    // The same with a copy of the prepared preferences: a start that restores the user's session.
    std::map<std::string, std::string> signedInHome(const std::string &name) const {
        auto home = signedOutHome(name);
        const std::string target = preferencesIn(home);
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        std::filesystem::copy_file(m_preferences, target);
        return home;
    }

private:
    std::string m_root;
    std::unique_ptr<Child> m_backend;
    std::string m_url;
    std::string m_preferences;
};

} // namespace pelto::bench
