#pragma once

#include "core/platform/process/ServiceManager.h"

#include <optional>

namespace pelto::platform {

// The agent as a systemd user unit, driven by `systemctl --user`: unload is `disable --now`,
// load is `daemon-reload` then `enable --now`, loaded is a "loaded" line in `list-units --all`
// whose environment still names the App's display. Holds no state of its own. UI thread.
class SystemdServiceManager final : public ServiceManager {
public:
    static constexpr auto kUnitName = "org.quillfen.pelto.agent.service";

    explicit SystemdServiceManager(CommandRunner &runner);

    QCoro::Task<QString> definitionPath() override;
    QCoro::Task<CommandResult> unload() override;
    QCoro::Task<CommandResult> load(ServiceDefinition definition) override;
    QCoro::Task<bool> isLoaded(ServiceDefinition expected) override;
    // The unit says Restart=on-failure.
    QCoro::Task<bool> restartsAfterFailure() override { co_return true; }

    // Unit-file spellings of outside text. Each gives none for text a unit file cannot hold
    // (control characters such as a line feed would end the setting and start a new one).
    // A command-line word: double-quoted, with specifiers and variable references disarmed.
    static std::optional<QString> quoteExecWord(const QString &word);
    // One Environment= assignment, double-quoted.
    static std::optional<QString> quoteEnvironment(const QString &name, const QString &value);
    // A path after "append:", which is taken literally apart from specifiers.
    static std::optional<QString> escapePath(const QString &path);

    // Splits `systemctl show --value` output of a list property into its words.
    static QStringList splitShownList(const QString &text);

private:
    CommandRunner &m_runner;
};

} // namespace pelto::platform
