#pragma once

#include <QString>

// One host per user: an exclusive flock() on a file in $XDG_RUNTIME_DIR (else a file named
// with the user's id in the system's temporary folder), held for the life of the process; the
// kernel drops it however the process ends. Taken before anything else, so a second start
// touches neither the login-link socket nor the preferences; the holder's pid is written into
// the file for the log of a start that finds it taken. Not inherited by child processes.
class SingleInstanceLock {
public:
    // Tries once, without waiting.
    explicit SingleInstanceLock(QString path = defaultPath());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    static QString defaultPath();

    // Tries again when not held (the holder may have ended).
    bool tryAgain();
    bool isHeld() const { return m_held; }
    // Why the lock could not be taken for a reason other than another holder; empty otherwise.
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    // The pid the holder wrote into the file; 0 when unknown.
    qint64 holderPid() const;

private:
    QString m_path;
    int m_fd = -1;
    bool m_held = false;
    QString m_error;
};
