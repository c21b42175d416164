#include "Logger.h"

#include "Clock.h"
#include "Timestamp.h"
#include "paths/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pelto::agent {

namespace {

// False when the descriptor refused the data (EPIPE once its reader is gone, ENOSPC, ...).
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

Logger::Logger(const std::string &path)
    : Logger(path, Clock::system()) {}

Logger::Logger(const std::string &path, const Clock &clock)
    : m_clock(clock) {
    // O_APPEND puts every line at the end of the file as it is then, also when the service
    // manager appends our standard error to the same file.
    m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // Started by the App, the agent's standard error is appended to this very file: writing
    // both would put every line in it twice. The file's own descriptor then writes alone.
    struct stat file {};
    struct stat standardError {};
    if (m_fd >= 0 && ::fstat(m_fd, &file) == 0 && ::fstat(STDERR_FILENO, &standardError) == 0 &&
        file.st_dev == standardError.st_dev && file.st_ino == standardError.st_ino) {
        m_stderrOpen = false;
    }
}

Logger::~Logger() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

Logger &Logger::shared() {
    static Logger logger(paths::agentLogPath());
    return logger;
}

void Logger::log(std::string_view message) {
    std::string line;
    line.reserve(message.size() + 24);
    line += '[';
    line += formatUtcTimestamp(m_clock.now());
    line += "] ";
    line += message;
    line += '\n';
    // One write per line keeps lines whole when several writers append.
    if (m_fd >= 0) {
        writeAll(m_fd, line);
    }
    // A standard error whose reader has gone stays gone; the file keeps the lines. One that is
    // the log file itself got the line above.
    if (m_stderrOpen && !writeAll(STDERR_FILENO, line) && errno == EPIPE) {
        m_stderrOpen = false;
    }
}

} // namespace pelto::agent
