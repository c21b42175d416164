#include "core/platform/process/FakeCommandRunner.h"

namespace pelto::platform {

FakeCommandRunner::FakeCommandRunner() {
    m_detachedResult.pid = 4242;
}

void FakeCommandRunner::respond(QStringList prefix, CommandResult result) {
    for (Rule &rule : m_rules) {
        if (rule.prefix == prefix) {
            rule.result = std::move(result);
            return;
        }
    }
    m_rules.append(Rule{std::move(prefix), std::move(result)});
}

void FakeCommandRunner::failToStart(QStringList prefix, QString error) {
    CommandResult result;
    result.error = std::move(error);
    respond(std::move(prefix), std::move(result));
}

void FakeCommandRunner::clear() {
    m_lines.clear();
    m_detached.clear();
}

QCoro::Task<CommandResult> FakeCommandRunner::run(QString program, QStringList arguments,
                                                  std::chrono::milliseconds) {
    QStringList line{program};
    line += arguments;
    m_lines.append(line.join(QLatin1Char(' ')));

    // The longest matching prefix wins, so a specific rule overrides a general one.
    const Rule *best = nullptr;
    for (const Rule &rule : m_rules) {
        if (rule.prefix.size() <= line.size() &&
            std::equal(rule.prefix.begin(), rule.prefix.end(), line.begin()) &&
            (best == nullptr || rule.prefix.size() > best->prefix.size())) {
            best = &rule;
        }
    }
    if (best != nullptr) {
        co_return best->result;
    }
    CommandResult ok;
    ok.started = true;
    ok.exitCode = 0;
    co_return ok;
}

DetachedStart FakeCommandRunner::startDetached(QString program, QStringList arguments,
                                               QList<QPair<QString, QString>> environment,
                                               QString outputPath) {
    m_detached.append(DetachedCall{program, arguments, environment, outputPath});
    return m_detachedResult;
}

} // namespace pelto::platform
