#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace pelto::agent {

InstanceLock::InstanceLock(const std::string &path)
    : m_path(path) {
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        throw std::system_error(errno, std::generic_category(), "Cannot open lock file " + path);
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        if (error == EWOULDBLOCK) {
            throw Held(path);
        }
        throw std::system_error(error, std::generic_category(), "Cannot lock " + path);
    }
    // Written over the old content and then cut to length, never truncated first: a reader
    // between the two calls finds a whole first line, the new pid or the old one, not an empty
    // file.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::pwrite(m_fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size())) {
        [[maybe_unused]] const int cut = ::ftruncate(m_fd, static_cast<off_t>(pid.size()));
    }
}

bool InstanceLock::isInPlace() const {
    struct stat held {};
    struct stat atPath {};
    return m_fd >= 0 && ::fstat(m_fd, &held) == 0 && ::stat(m_path.c_str(), &atPath) == 0 &&
           held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino;
}

void InstanceLock::markStopped() {
    if (m_fd >= 0) {
        [[maybe_unused]] const int cut = ::ftruncate(m_fd, 0);
    }
}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

} // namespace pelto::agent
