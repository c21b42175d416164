#include "core/services/notifications/NotificationService.h"

#include "core/platform/Clock.h"
#include "core/platform/LocalTime.h"
#include "core/platform/LogLine.h"
#include "core/services/notifications/DbusNotificationBackend.h"
#include "core/services/notifications/NotificationBackend.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace pelto::services {

NotificationService &NotificationService::instance() {
    static NotificationService *s_instance = [] {
        auto *clock = platform::Clock::system();
        auto backend =
            std::make_unique<DbusNotificationBackend>(QDBusConnection::sessionBus(), clock);
        return new NotificationService(std::move(backend), clock, QCoreApplication::instance());
    }();
    return *s_instance;
}

NotificationService::NotificationService(std::unique_ptr<NotificationBackend> backend,
                                         platform::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_clock(clock) {}

NotificationService::~NotificationService() = default;

QCoro::Task<void> NotificationService::init() {
    if (m_initialised)
        co_return;
    QPointer<NotificationService> self(this);
    co_await m_backend->initialize();
    if (!self)
        co_return;
    m_initialised = true;
    logLine(QStringLiteral("NotificationService: initialised (macos)"));
}

QCoro::Task<bool> NotificationService::requestPermission() {
    const std::optional<bool> answer = co_await m_backend->requestPermission();
    const bool granted = answer.value_or(false);
    logLine(QStringLiteral("NotificationService: permission granted=%1")
                .arg(granted ? QStringLiteral("true") : QStringLiteral("false")));
    co_return granted;
}

QCoro::Task<void> NotificationService::reschedule(bool notifyDailySummary,
                                                  bool notifyStreakReminders) {
    QPointer<NotificationService> self(this);
    co_await scheduleDailySummary(notifyDailySummary);
    if (!self)
        co_return;
    co_await scheduleStreakReminder(notifyStreakReminders);
}

QCoro::Task<void> NotificationService::scheduleDailySummary(bool enabled) {
    if (!enabled) {
        co_await m_backend->cancel(kDailySummaryId);
        logLine(QStringLiteral("NotificationService: daily summary cancelled"));
        co_return;
    }
    const QString body = QStringLiteral("Tap to see how you focused today.");
    const QString title = QStringLiteral("Your daily focus summary \U0001F4CA");
    co_await scheduleDaily(body, kDailySummaryHour, kDailySummaryId, title);
    logLine(QStringLiteral("NotificationService: daily summary scheduled at 21:00"));
}

QCoro::Task<void> NotificationService::scheduleStreakReminder(bool enabled) {
    if (!enabled) {
        co_await m_backend->cancel(kStreakReminderId);
        logLine(QStringLiteral("NotificationService: streak reminder cancelled"));
        co_return;
    }
    const QString body = QStringLiteral("You haven't focused yet today. Don't break the streak!");
    const QString title = QStringLiteral("Keep your streak alive \U0001F525");
    co_await scheduleDaily(body, kStreakReminderHour, kStreakReminderId, title);
    logLine(QStringLiteral("NotificationService: streak reminder scheduled at 20:00"));
}

QCoro::Task<void> NotificationService::scheduleDaily(QString body, int hour, int id,
                                                     QString title) {
    QPointer<NotificationService> self(this);
    co_await m_backend->cancel(id);
    if (!self || !m_clock)
        co_return;
    const QDateTime first = nextInstanceOfTime(hour, m_clock->nowLocal());
    co_await m_backend->scheduleDaily(id, std::move(title), std::move(body), first);
}

QDateTime NotificationService::nextInstanceOfTime(int hour, const QDateTime &now) {
    // On a date whose clocks skip the hour, the moment they land on after it.
    const QDateTime today = platform::localMoment(now.date(), QTime(hour, 0));
    if (today >= now)
        return today;
    // The next calendar date at the same wall-clock hour, which is not 24 hours on when a
    // daylight-saving change lies between.
    return platform::localMoment(now.date().addDays(1), QTime(hour, 0));
}

} // namespace pelto::services
