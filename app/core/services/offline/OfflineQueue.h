#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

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
    // when the connectivity check fails or when the action fails. Fails only when storing fails.
    QCoro::Task<void> execute(nlohmann::ordered_json data, OnlineAction onlineAction,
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
    db::AppDatabase *m_database;
    OfflineQueueGateway *m_gateway;
    platform::ConnectivityMonitor *m_monitor;
    platform::Clock *m_clock;
    QMetaObject::Connection m_subscription;
    bool m_isDraining = false;
};

} // namespace pelto::offline
