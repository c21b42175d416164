#include "DevBackendProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

DevBackendProcess::DevBackendProcess(QString executable)
    : m_executable(std::move(executable)) {}

DevBackendProcess::~DevBackendProcess() {
    stop();
}

QUrl DevBackendProcess::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

bool DevBackendProcess::start(const QStringList &extraArgs) {
    stop();
    m_extraArgs = extraArgs;
    m_output.clear();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that crashes must not leave its server running.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QStringList args = {QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--data"),
                        m_dataDir.path()};
    args += m_extraArgs;
    m_process->start(m_executable, args);
    if (!m_process->waitForStarted(10000))
        return false;
    const QString port = waitForOutput(QStringLiteral(R"(listening on http://127\.0\.0\.1:(\d+))"),
                                       std::chrono::seconds(20));
    if (port.isEmpty())
        return false;
    m_port = quint16(port.toUInt());
    return true;
}

void DevBackendProcess::stop() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_output += QString::fromUtf8(m_process->readAllStandardOutput());
    m_process.reset();
}

void DevBackendProcess::kill() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(10000);
    }
    m_output += QString::fromUtf8(m_process->readAllStandardOutput());
    m_process.reset();
}

bool DevBackendProcess::restart() {
    const QStringList args = m_extraArgs;
    stop();
    return start(args);
}

bool DevBackendProcess::startAgain() {
    const QStringList args = m_extraArgs;
    return start(args);
}

QString DevBackendProcess::output() {
    if (m_process)
        m_output += QString::fromUtf8(m_process->readAllStandardOutput());
    return m_output;
}

QString DevBackendProcess::waitForOutput(const QString &pattern,
                                         std::chrono::milliseconds timeout) {
    const QRegularExpression re(pattern);
    QDeadlineTimer deadline(timeout);
    for (;;) {
        const auto match = re.match(output());
        if (match.hasMatch())
            return match.lastCapturedIndex() >= 1 ? match.captured(1) : match.captured(0);
        if (deadline.hasExpired() || !m_process || m_process->state() == QProcess::NotRunning)
            return {};
        m_process->waitForReadyRead(
            int(std::max<qint64>(1, std::min<qint64>(deadline.remainingTime(), 200))));
        QCoreApplication::processEvents();
    }
}
