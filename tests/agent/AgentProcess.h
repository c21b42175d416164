#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

// One real PeltoAgent process with a home and XDG folders of its own under a temporary folder.
// The log folder is made unless the test says otherwise (the agent never makes it).
class AgentProcess {
public:
    explicit AgentProcess(bool createLogFolder = true);
    ~AgentProcess();

    QString root() const { return m_dir.path(); }
    QString dataHome() const { return m_dir.path() + "/data"; }
    QString stateHome() const { return m_dir.path() + "/state"; }
    QString agentFolder() const { return dataHome() + "/pelto"; }
    QString dbPath() const { return agentFolder() + "/agent_events.db"; }
    QString logPath() const { return stateHome() + "/pelto/pelto-agent.log"; }

    QProcessEnvironment &environment() { return m_environment; }
    QProcess &process() { return m_process; }

    void start();
    // Polls the log file until `message` is a line of it, up to `timeoutMs`.
    bool waitForLogLine(const QString &message, int timeoutMs = 10000);
    // Polls the database until it holds `count` rows, up to `timeoutMs`.
    bool waitForRowCount(int count, int timeoutMs = 10000);
    // Sends `signal` and waits for the end; the exit code, or -1 when it crashed or hung.
    int stop(int signal);
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    QStringList log() const;
    QStringList rows() const;

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    QProcess m_process;
};
