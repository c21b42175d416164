#pragma once

#include <pelto/Host.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelto::data {

// The host's settings channel (com.ostrel/settings): the save panel and the login item. Failures
// are logged and never reach the caller. Holds no state besides the channel; UI thread.
class SettingsPlatform {
public:
    explicit SettingsPlatform(Host *host);

    // Asks the user where to save a file, proposing `name`; the chosen path, or none when the
    // user cancelled or the call failed (logged).
    QCoro::Task<std::optional<QString>> showSavePanel(QString name);

    // Adds or removes the App's login item and waits for the host; a failure is logged.
    QCoro::Task<void> setLaunchAtLogin(bool enabled);
    // The same, giving the failure's text (also logged), or none when the host made the change.
    QCoro::Task<std::optional<QString>> writeLaunchAtLogin(bool enabled);

private:
    HostChannel *m_channel;
};

} // namespace pelto::data
