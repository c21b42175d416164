#pragma once

#include <QString>

// One host per user: an exclusive flock() on a file in the App's data folder, held for the life
// of the process; the kernel drops it however the process ends. Taken before anything else, so
// a second start touches neither the login-link socket nor the preferences. The holder writes
// its pid (for the log of a start that finds the lock taken) and the name of its login-link
// socket (for that start to hand over to) into the file. Not inherited by child processes.
//
// The data folder, not $XDG_RUNTIME_DIR, because every start must find the same file: the
// runtime folder may be missing at one start (no logind session, su) and there at the next (Qt
// makes a missing one on first use), while the data folder is where the App's database lies.
class SingleInstanceLock {
public:
    // Tries once, without waiting. `serverName` is the socket this host will listen on.
    explicit SingleInstanceLock(QString path = defaultPath(), QString serverName = {});
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // org.quillfen.pelto.lock in the App's data folder (made when missing). Needs the
    // application's organisation and name set.
    static QString defaultPath();

    // Tries again when not held (the holder may have ended).
    bool tryAgain();
    bool isHeld() const { return m_held; }
    // Why the lock could not be taken for a reason other than another holder; empty otherwise.
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    // The pid the holder wrote into the file; 0 when unknown.
    qint64 holderPid() const;
    // The login-link socket the holder wrote into the file; empty when unknown.
    QString holderServerName() const;

private:
    QString m_path;
    QString m_serverName;
    int m_fd = -1;
    bool m_held = false;
    QString m_error;
};
