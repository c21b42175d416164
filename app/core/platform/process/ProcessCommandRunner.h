#pragma once

#include "core/platform/process/CommandRunner.h"

namespace pelto::platform {

// The real CommandRunner over QProcess. Each run owns its QProcess for the length of the run;
// the runner itself holds no state. UI thread.
class ProcessCommandRunner final : public CommandRunner {
public:
    // The runner the App uses when nothing else is injected.
    static ProcessCommandRunner *shared();

    QCoro::Task<CommandResult> run(QString program, QStringList arguments,
                                   std::chrono::milliseconds timeout) override;
    DetachedStart startDetached(QString program, QStringList arguments,
                                QList<QPair<QString, QString>> environment,
                                QString outputPath) override;
};

} // namespace pelto::platform
