#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace pelto::db {
class AppDatabase;
}
namespace pelto::platform {
class Clock;
class ConnectivityMonitor;
} // namespace pelto::platform

namespace pelto::offline {

class OfflineQueueGateway;

// Backend writes that must not be lost. Runs a write at once when there is a link and a signed-in
// user; otherwise (or when the direct write fails) stores it as a row of pending_sync_operations
// and replays the stored rows, oldest first, whenever the connectivity monitor reports a link
// while a user is signed in. Owns only the monitor subscription and the draining flag; the rows
// live in the App's database. One per run, on the UI thread.
class OfflineQueue : public QObject {
    Q_OBJECT
public:
    // Performs the write directly. Build it from a member coroutine (a lambda that captures must
    // return the task of such a call, never be a coroutine itself).
    using OnlineAction = std::function<QCoro::Task<void>()>;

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

    // Replays the stored writes at every change event that reports a link.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return static_cast<bool>(m_subscription); }

    // Replays the rows stored when it starts, oldest first, deleting each one replayed; stops at
    // the first failure, which stays stored with every row after it. Skipped while another drain
    // runs or no user is signed in.
    QCoro::Task<void> drainQueue();
    bool isDraining() const { return m_isDraining; }

private:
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
