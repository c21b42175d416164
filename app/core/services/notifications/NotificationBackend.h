#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

namespace pelto::services {

// The facility that shows local notifications and repeats them daily. A seam: the desktop one
// speaks org.freedesktop.Notifications, tests record calls. UI thread.
class NotificationBackend {
public:
    virtual ~NotificationBackend() = default;

    virtual QCoro::Task<void> initialize() = 0;
    // True when the user may be shown notifications, false when refused; none when the facility
    // gave no answer.
    virtual QCoro::Task<std::optional<bool>> requestPermission() = 0;
    // Shows notification `id` first at `first` (local time), then every day at the same local
    // time of day. Replaces nothing: callers cancel the id first.
    virtual QCoro::Task<void> scheduleDaily(int id, QString title, QString body,
                                            QDateTime first) = 0;
    virtual QCoro::Task<void> cancel(int id) = 0;
};

} // namespace pelto::services
