#pragma once

#include "core/services/notifications/NotificationBackend.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QTime>

#include <map>
#include <memory>

namespace pelto::platform {
class Clock;
class WallAlarm;
} // namespace pelto::platform

namespace pelto::services {

// Daily notifications on the desktop: an in-app wall alarm per notification, armed for the next
// local calendar date at the notification's time of day, sends
// org.freedesktop.Notifications.Notify on the session bus when it is reached and re-arms itself.
// A time of day slept through is shown on waking if that is still the same date, and skipped
// otherwise. Nothing fires while the App is closed. Permission is the notification server
// answering. Owns its alarms; UI thread.
class DbusNotificationBackend final : public QObject, public NotificationBackend {
    Q_OBJECT
public:
    static constexpr auto kService = "org.freedesktop.Notifications";
    static constexpr auto kPath = "/org/freedesktop/Notifications";
    static constexpr auto kInterface = "org.freedesktop.Notifications";

    DbusNotificationBackend(QDBusConnection bus, platform::Clock *clock, QObject *parent = nullptr);
    ~DbusNotificationBackend() override;

    QCoro::Task<void> initialize() override;
    QCoro::Task<std::optional<bool>> requestPermission() override;
    QCoro::Task<void> scheduleDaily(int id, QString title, QString body, QDateTime first) override;
    QCoro::Task<void> cancel(int id) override;

    // `time` of day on `from`, or on the first later calendar date on which it lies after `now`.
    static QDateTime nextOccurrence(QDate from, QTime time, const QDateTime &now);

private:
    struct Entry {
        QString title;
        QString body;
        QTime time;
        QDateTime due;
        std::unique_ptr<platform::WallAlarm> alarm;
        uint shownId = 0;
    };

    void arm(int id);
    void fire(int id);
    QCoro::Task<void> send(int id, QString title, QString body, uint replaces);

    QDBusConnection m_bus;
    QPointer<platform::Clock> m_clock;
    std::map<int, Entry> m_entries;
};

} // namespace pelto::services
