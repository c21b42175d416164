#include "core/services/notifications/DbusNotificationBackend.h"

#include "core/platform/Clock.h"
#include "core/platform/LocalTime.h"

#include <QCoro/QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>

namespace pelto::services {

namespace {

// A notification server that does not answer within this time counts as absent.
constexpr int kCallTimeoutMs = 5000;

} // namespace

DbusNotificationBackend::DbusNotificationBackend(QDBusConnection bus, platform::Clock *clock,
                                                 QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_clock(clock) {}

DbusNotificationBackend::~DbusNotificationBackend() = default;

QCoro::Task<void> DbusNotificationBackend::initialize() {
    co_return;
}

QCoro::Task<std::optional<bool>> DbusNotificationBackend::requestPermission() {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
        QStringLiteral("GetServerInformation"));
    const QDBusPendingCall call = m_bus.asyncCall(message, kCallTimeoutMs);
    co_await call;
    // Desktop notification servers have no permission dialog: one that answers will show them.
    if (call.isError())
        co_return std::nullopt;
    co_return true;
}

QDateTime DbusNotificationBackend::nextOccurrence(QDate from, QTime time, const QDateTime &now) {
    // Step by calendar date and build the wall-clock time on each, so a daylight-saving night
    // keeps the time of day (or, on a date whose clocks skip it, the moment they land on); skip
    // dates already past (the machine slept through them).
    QDate date = from;
    QDateTime next = platform::localMoment(date, time);
    while (next <= now) {
        date = date.addDays(1);
        next = platform::localMoment(date, time);
    }
    return next;
}

QCoro::Task<void> DbusNotificationBackend::scheduleDaily(int id, QString title, QString body,
                                                         QDateTime first) {
    Entry entry;
    entry.title = std::move(title);
    entry.body = std::move(body);
    entry.time = first.time();
    entry.due = first;
    entry.alarm = m_clock->createWallAlarm();
    connect(entry.alarm.get(), &platform::WallAlarm::reached, this, [this, id] { fire(id); });
    m_entries.insert_or_assign(id, std::move(entry));
    arm(id);
    co_return;
}

QCoro::Task<void> DbusNotificationBackend::cancel(int id) {
    m_entries.erase(id);
    co_return;
}

void DbusNotificationBackend::arm(int id) {
    Entry &entry = m_entries.at(id);
    entry.alarm->start(entry.due);
}

void DbusNotificationBackend::fire(int id) {
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    Entry &entry = it->second;
    const QDateTime now = m_clock->nowLocal();
    // Woken on a later date than the one it was due: that day's message no longer fits.
    const bool stale = now.date() != entry.due.date();
    // The next instance is the following calendar date at the same time, not 24 hours on.
    entry.due = nextOccurrence(entry.due.date().addDays(1), entry.time, now);
    arm(id);
    if (stale)
        return;
    // send() catches its own failures, so nothing is lost by not awaiting it.
    send(id, entry.title, entry.body, entry.shownId);
}

QCoro::Task<void> DbusNotificationBackend::send(int id, QString title, QString body,
                                                uint replaces) {
    QPointer<DbusNotificationBackend> self(this);
    QDBusMessage message =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.quillfen.pelto"));
    message << QStringLiteral("Pelto") << replaces << QString() << title << body << QStringList()
            << hints << int(-1);
    const QDBusPendingReply<uint> reply = m_bus.asyncCall(message, kCallTimeoutMs);
    co_await reply;
    if (reply.isError()) {
        qWarning().noquote() << QStringLiteral("NotificationService: could not show %1: %2")
                                    .arg(id)
                                    .arg(reply.error().message());
        co_return;
    }
    if (!self)
        co_return;
    auto it = m_entries.find(id);
    if (it != m_entries.end())
        it->second.shownId = reply.value();
}

} // namespace pelto::services
