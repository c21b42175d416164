#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pelto::backend {
struct AuthEvent;
}
namespace pelto::db {
class AppDatabase;
}
namespace pelto::platform {
class Clock;
class ConnectivityMonitor;
class Timer;
} // namespace pelto::platform

namespace pelto::offline {

class OfflineQueueGateway;

// Backend writes that must not be lost. Runs a write at once when there is a link and a signed-in
// user; otherwise (or when the direct write fails) stores it as a row of pending_sync_operations
// and replays the stored rows, oldest first, while monitoring: when monitoring starts, when a user
// signs in and whenever the connectivity monitor reports a link (each time only with a link and a
// signed-in user), and again after a stored write or a failed replay with a growing delay, for a
// link that stays up never reports a change. A row whose payload names another user than the
// signed-in one is held, not sent, until that user signs in again. Owns the subscriptions, the
// retry timer and the draining flag; the rows live in the App's database. One per run, on the UI
// thread.
class OfflineQueue : public QObject {
    Q_OBJECT
public:
    // Performs the write directly. Build it from a member coroutine (a lambda that captures must
    // return the task of such a call, never be a coroutine itself).
    using OnlineAction = std::function<QCoro::Task<void>()>;

    // The delay before the first retry of stored writes; it doubles after every retry that
    // fails, up to the longest, and starts over once the queue was replayed without a failure.
    static constexpr std::chrono::seconds kFirstRetryDelay{30};
    static constexpr std::chrono::minutes kLongestRetryDelay{15};

    OfflineQueue(db::AppDatabase *database, OfflineQueueGateway *gateway,
                 platform::ConnectivityMonitor *monitor, platform::Clock *clock,
                 QObject *parent = nullptr);
    ~OfflineQueue() override;

    // Runs `onlineAction` when online and signed in; stores the write when offline, signed out,
    // when the connectivity check fails or when the action fails. Gives true when the action ran
    // and succeeded, false when the write was stored instead. Fails only when storing fails.
    QCoro::Task<bool> execute(nlohmann::ordered_json data, OnlineAction onlineAction,
                              QString operation, QString targetTable);
    // The same for an action with a result (call it as execute<T>): gives the action's result
    // when it ran and succeeded, none when the write was stored instead.
    template <typename T>
    QCoro::Task<std::optional<T>> execute(nlohmann::ordered_json data,
                                          std::function<QCoro::Task<T>()> onlineAction,
                                          QString operation, QString targetTable);
    // Stores one write; completes when the row is written.
    QCoro::Task<void> enqueue(nlohmann::ordered_json data, QString operation, QString targetTable);
    // Deletes the stored writes whose payload names `userId` and gives how many went: those of a
    // deleted account can never be replayed. Static, so that deleting them needs no queue (and
    // starts no monitoring) in a run that never wrote to the backend.
    static QCoro::Task<qint64> dropForUser(db::AppDatabase *database, QString userId);

    // Replays the stored writes now if there is a link, at every change event that reports a
    // link, at every sign-in and on the retry timer.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return static_cast<bool>(m_subscription); }

    // Replays the stored rows that belong to the signed-in user (or to nobody in particular),
    // oldest first, deleting each one replayed, until none is left: rows stored while it runs
    // go too, each once. Stops at the first failure, which stays stored with every row after
    // it, and when the signed-in user changes. Rows of other users stay stored and do not stop
    // it. Skipped while another drain runs or no user is signed in.
    QCoro::Task<void> drainQueue();
    bool isDraining() const { return m_isDraining; }

    // Whether a retry is armed, and in how long it is due from its start.
    bool isRetryPending() const;
    std::chrono::milliseconds retryDelay() const { return m_retryDelay; }

private:
    // Whether the monitor reports a link; a monitor that cannot answer gives its error instead.
    struct LinkCheck {
        bool online = false;
        std::exception_ptr error;
    };
    QCoro::Task<LinkCheck> checkLink();

    // Drains when a user is signed in and the monitor reports a link.
    QCoro::Task<void> replayIfOnline();
    void startReplay();
    void onAuthEvent(const backend::AuthEvent &event);
    void onRetryDue();
    // Arms the retry at the present delay unless it is armed already.
    void armRetry();

    template <typename T>
    static QCoro::Task<void> keepResult(QCoro::Task<T> task,
                                        std::shared_ptr<std::optional<T>> into) {
        *into = co_await std::move(task);
    }

    db::AppDatabase *m_database;
    OfflineQueueGateway *m_gateway;
    platform::ConnectivityMonitor *m_monitor;
    platform::Clock *m_clock;
    QMetaObject::Connection m_subscription;
    QMetaObject::Connection m_authSubscription;
    std::unique_ptr<platform::Timer> m_retryTimer;
    std::chrono::milliseconds m_retryDelay = kFirstRetryDelay;
    bool m_subscribingToAuth = false;
    bool m_isDraining = false;
};

template <typename T>
QCoro::Task<std::optional<T>> OfflineQueue::execute(nlohmann::ordered_json data,
                                                    std::function<QCoro::Task<T>()> onlineAction,
                                                    QString operation, QString targetTable) {
    // The result travels beside the queue's own action, which has none.
    const auto result = std::make_shared<std::optional<T>>();
    const OnlineAction action = [onlineAction = std::move(onlineAction), result] {
        return keepResult<T>(onlineAction(), result);
    };
    const bool ranOnline =
        co_await execute(std::move(data), action, std::move(operation), std::move(targetTable));
    if (!ranOnline)
        co_return std::nullopt;
    co_return std::move(*result);
}

} // namespace pelto::offline
