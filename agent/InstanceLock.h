#pragma once

#include <stdexcept>
#include <string>

namespace pelto::agent {

// An exclusive flock() on a file in the agent's data folder, held for the life of the process
// (the kernel drops it when the process ends, however it ends). It keeps a second agent from
// writing the same database. The file holds the holder's pid, written once the lock is held, so
// whoever starts agents (the App's fallback manager) learns which one won, not which one it
// spawned last.
class InstanceLock {
public:
    // Another process holds the lock.
    class Held : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Takes the lock on `path`, creating the file (mode 0600). Throws Held when another process
    // has it and std::system_error when the file cannot be opened.
    explicit InstanceLock(const std::string &path);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    const std::string &path() const { return m_path; }

    // Whether the file at path() is still the one locked; false once it was deleted or replaced
    // (with its folder, say), when a second agent could take a new lock there.
    bool isInPlace() const;

    // Empties the file, for an end on purpose: whoever watches the agent (the App, where no
    // service manager does) leaves it stopped. A file still naming a process that is gone
    // tells of a crash or a kill.
    void markStopped();

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace pelto::agent
