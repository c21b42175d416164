#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <memory>

// Runs the real pelto-devbackend for a test: on a free loopback port (or a given one), with a
// data folder of its own that outlives restarts, and reads the port it printed. Collects its
// standard output (the confirmation links of --confirm-email land there); its standard error
// goes to the test's. Lives on the test's thread.
class DevBackendProcess {
public:
    explicit DevBackendProcess(QString executable);
    ~DevBackendProcess();

    // Starts with `extraArgs` (e.g. --confirm-email); false when it did not report a port.
    bool start(const QStringList &extraArgs = {});
    // Stops the server (SIGTERM, then kill) and waits for it.
    void stop();
    // Ends the server at once with SIGKILL, as a crash would, and waits for it.
    void kill();
    // Stops and starts again on the same port and data folder, with the same arguments.
    bool restart();
    // Starts again after stop() or kill(), on the same port and data folder and arguments.
    bool startAgain();

    quint16 port() const { return m_port; }
    QUrl baseUrl() const;
    QString dataDir() const { return m_dataDir.path(); }
    // Everything written to standard output so far.
    QString output();
    // Waits until standard output holds a match of `pattern`; returns its first capture group
    // (or the whole match), empty on time-out.
    QString waitForOutput(const QString &pattern,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    QString m_executable;
    QTemporaryDir m_dataDir;
    QStringList m_extraArgs;
    std::unique_ptr<QProcess> m_process;
    QString m_output;
    quint16 m_port = 0;
};
