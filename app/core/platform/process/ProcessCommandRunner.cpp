#include "core/platform/process/ProcessCommandRunner.h"

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

namespace pelto::platform {

ProcessCommandRunner *ProcessCommandRunner::shared() {
    static ProcessCommandRunner runner;
    return &runner;
}

QCoro::Task<CommandResult> ProcessCommandRunner::run(QString program, QStringList arguments,
                                                     std::chrono::milliseconds timeout) {
    CommandResult result;
    const auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());

    const bool started = co_await qCoro(*process).start(QIODevice::ReadOnly, timeout);
    if (!started) {
        result.error = process->errorString();
        co_return result;
    }
    result.started = true;

    const bool finished = co_await qCoro(*process).waitForFinished(timeout);
    if (!finished) {
        process->kill();
        process->waitForFinished(1000);
        result.timedOut = true;
        result.error = QStringLiteral("%1 did not finish within %2 ms")
                           .arg(program)
                           .arg(static_cast<qint64>(timeout.count()));
    } else if (process->exitStatus() == QProcess::CrashExit) {
        result.error = QStringLiteral("%1 crashed").arg(program);
    } else {
        result.exitCode = process->exitCode();
    }
    result.standardOutput = QString::fromUtf8(process->readAllStandardOutput());
    result.standardError = QString::fromUtf8(process->readAllStandardError());
    co_return result;
}

DetachedStart ProcessCommandRunner::startDetached(QString program, QStringList arguments,
                                                  QList<QPair<QString, QString>> environment,
                                                  QString outputPath) {
    // QProcess::startDetached forks twice and calls setsid() in between, so the child is
    // re-parented away from the App and has a session of its own.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : environment) {
        env.insert(name, value);
    }
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(outputPath, QIODevice::Append);
    process.setStandardErrorFile(outputPath, QIODevice::Append);

    DetachedStart result;
    qint64 pid = 0;
    if (process.startDetached(&pid)) {
        result.pid = pid;
    } else {
        result.error = process.errorString();
    }
    return result;
}

} // namespace pelto::platform
