#include "AgentProcess.h"

#include "AgentTestSupport.h"

#include <QDir>
#include <QTest>

#include <csignal>

AgentProcess::AgentProcess(bool createLogFolder)
    : m_environment(QProcessEnvironment::systemEnvironment()) {
    m_environment.insert("HOME", m_dir.path() + "/home");
    m_environment.insert("XDG_DATA_HOME", dataHome());
    m_environment.insert("XDG_STATE_HOME", stateHome());
    m_environment.insert("XDG_CONFIG_HOME", m_dir.path() + "/config");
    QDir().mkpath(m_dir.path() + "/home");
    if (createLogFolder) {
        QDir().mkpath(stateHome() + "/pelto");
    }
    m_process.setProgram(QStringLiteral(PELTO_AGENT_PATH));
}

AgentProcess::~AgentProcess() {
    if (isRunning()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void AgentProcess::start() {
    m_process.setProcessEnvironment(m_environment);
    m_process.start();
    m_process.waitForStarted(5000);
}

bool AgentProcess::waitForLogLine(const QString &message, int timeoutMs) {
    return QTest::qWaitFor([&] { return log().contains(message); }, timeoutMs);
}

bool AgentProcess::waitForRowCount(int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return rows().size() >= count; }, timeoutMs);
}

int AgentProcess::stop(int signal) {
    ::kill(static_cast<pid_t>(m_process.processId()), signal);
    if (!m_process.waitForFinished(10000) || m_process.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    return m_process.exitCode();
}

QStringList AgentProcess::log() const {
    return agenttest::logMessages(logPath());
}

QStringList AgentProcess::rows() const {
    return agenttest::eventRows(dbPath());
}
