#pragma once

#include "core/platform/process/CommandRunner.h"

#include <QList>

namespace pelto::platform {

// A CommandRunner for tests: records every command and answers from a table of rules instead of
// starting anything. Tests read the commands in the order they were run. UI thread.
class FakeCommandRunner final : public CommandRunner {
public:
    struct DetachedCall {
        QString program;
        QStringList arguments;
        QList<QPair<QString, QString>> environment;
        QString outputPath;
    };

    FakeCommandRunner();

    // Commands whose line (program, then arguments) starts with `prefix` get `result`; the
    // longest matching prefix wins and a later rule for the same prefix replaces the earlier one.
    // Unmatched commands succeed with no output.
    void respond(QStringList prefix, CommandResult result);
    // Shorthand for a command that could not be started at all.
    void failToStart(QStringList prefix, QString error);
    void setDetachedResult(DetachedStart result) { m_detachedResult = std::move(result); }

    // Every command run so far, each as "program arg1 arg2 ...".
    QStringList commandLines() const { return m_lines; }
    const QList<DetachedCall> &detachedCalls() const { return m_detached; }
    void clear();

    QCoro::Task<CommandResult> run(QString program, QStringList arguments,
                                   std::chrono::milliseconds timeout) override;
    DetachedStart startDetached(QString program, QStringList arguments,
                                QList<QPair<QString, QString>> environment,
                                QString outputPath) override;

private:
    struct Rule {
        QStringList prefix;
        CommandResult result;
    };
    QList<Rule> m_rules;
    QStringList m_lines;
    QList<DetachedCall> m_detached;
    DetachedStart m_detachedResult;
};

} // namespace pelto::platform
