#pragma once

#include <pelto/Host.h>

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

namespace pelto::data {

// Typed access to the host's tracking channel (com.ostrel/tracking). Every read turns a missing
// answer or a failure into a safe default, so callers never see a channel error. Holds no state
// besides the channel; UI thread.
class TrackingPlatform {
public:
    explicit TrackingPlatform(Host *host);

    // The host's application-support folder; empty when it has none or fails (logged).
    QCoro::Task<QString> getAppSupportPath();

    // Ids of the running applications, in the host's order; empty on failure (logged). An
    // element that is not a text fails the whole read.
    QCoro::Task<QStringList> getRunningAppBundleIds();

    // The installed applications as [id, display name, ...] text lists in the host's order;
    // empty on failure (logged). A pair is not checked for its length here.
    QCoro::Task<QList<QStringList>> indexAllApps();

    // As indexAllApps, but none when the host did not answer with a list (logged the same way),
    // so a caller can tell a failed read from a host that knows no applications.
    QCoro::Task<std::optional<QList<QStringList>>> tryIndexAllApps();

    // Whether the App may read other applications' windows; false on any failure, not logged.
    QCoro::Task<bool> hasPermissions();

    // Display name of the frontmost application; none on any failure, not logged.
    QCoro::Task<std::optional<QString>> getActiveAppName();

private:
    HostChannel *m_channel;
};

} // namespace pelto::data
