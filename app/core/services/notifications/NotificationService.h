#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>

namespace pelto::platform {
class Clock;
}

namespace pelto::services {

class NotificationBackend;

// The two daily local notifications (the focus summary at 21:00, the streak reminder at 20:00),
// each switched on or off by a setting, and the permission request. One instance per process,
// outside the registry; owns its backend; UI thread.
class NotificationService : public QObject {
    Q_OBJECT
public:
    static constexpr int kDailySummaryId = 1001;
    static constexpr int kStreakReminderId = 1002;
    static constexpr int kDailySummaryHour = 21;
    static constexpr int kStreakReminderHour = 20;

    // The process's instance over the session bus and the system clock, made at the first call.
    static NotificationService &instance();

    NotificationService(std::unique_ptr<NotificationBackend> backend, platform::Clock *clock,
                        QObject *parent = nullptr);
    ~NotificationService() override;

    QCoro::Task<void> init();
    QCoro::Task<bool> requestPermission();
    QCoro::Task<void> reschedule(bool notifyDailySummary, bool notifyStreakReminders);
    QCoro::Task<void> scheduleDailySummary(bool enabled);
    QCoro::Task<void> scheduleStreakReminder(bool enabled);

    bool isInitialised() const { return m_initialised; }

    // Today at `hour`:00 when that has not passed at `now` (also when it is exactly now), else
    // the next calendar date at `hour`:00.
    static QDateTime nextInstanceOfTime(int hour, const QDateTime &now);

private:
    QCoro::Task<void> scheduleDaily(QString body, int hour, int id, QString title);

    std::unique_ptr<NotificationBackend> m_backend;
    QPointer<platform::Clock> m_clock;
    bool m_initialised = false;
};

} // namespace pelto::services
