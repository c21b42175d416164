#pragma once

#include <string>
#include <string_view>

namespace pelto::agent {

class Clock;

// The agent's log: one "[UTC timestamp] message" line per event, appended to the log file when it
// could be opened and written to standard error, unless standard error is that same file (as
// when the App starts the agent), which then gets each line once. Owns the file descriptor for
// the life of the process; used from the agent's one thread.
class Logger {
public:
    // Opens `path` for appending, creating the file but never its folder.
    explicit Logger(const std::string &path);
    Logger(const std::string &path, const Clock &clock);
    ~Logger();
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    // The process's logger on pelto::paths::agentLogPath(), created on first use.
    static Logger &shared();

    void log(std::string_view message);

    bool hasFile() const { return m_fd >= 0; }

private:
    const Clock &m_clock;
    int m_fd = -1;
    bool m_stderrOpen = true;
};

} // namespace pelto::agent
