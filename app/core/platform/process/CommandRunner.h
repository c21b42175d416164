#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace pelto::platform {

// The outcome of one command run to its end (or until its timeout).
struct CommandResult {
    // False when the program could not be started at all; `error` says why.
    bool started = false;
    // The command was killed because it did not end within its timeout.
    bool timedOut = false;
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
    QString error;

    bool succeeded() const { return started && !timedOut && exitCode == 0; }
};

// A process started to run on its own, outside the App's process group.
struct DetachedStart {
    // The process id, or none when it could not be started; `error` says why.
    std::optional<qint64> pid;
    QString error;
};

// Runs external programs for the App: always a program with an argument list, never through a
// shell, so no text from outside is ever interpreted. Lives on the UI thread.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;

    // Runs `program` with `arguments` in the App's environment and waits for it to end. A
    // command still running after `timeout` is killed and reported as timed out.
    virtual QCoro::Task<CommandResult> run(QString program, QStringList arguments,
                                           std::chrono::milliseconds timeout) = 0;

    // Starts `program` in a session of its own that outlives the App, with `environment` added
    // to the App's environment, standard input from /dev/null and standard output and error
    // appended to `outputPath`.
    virtual DetachedStart startDetached(QString program, QStringList arguments,
                                        QList<QPair<QString, QString>> environment,
                                        QString outputPath) = 0;
};

} // namespace pelto::platform
