#include "core/services/offline/OfflineQueue.h"

#include "core/async/DetachedTask.h"
#include "core/database/AppDatabase.h"
#include "core/database/PendingSyncOperation.h"
#include "core/database/PendingSyncOperationsCompanion.h"
#include "core/platform/Clock.h"
#include "core/platform/network/ConnectivityMonitor.h"
#include "core/services/offline/OfflineQueueGateway.h"

#include <QDebug>
#include <QPointer>

#include <exception>
#include <optional>
#include <stdexcept>

namespace pelto::offline {

namespace {

using ojson = nlohmann::ordered_json;
using async::errorText;
using async::startDetached;

void log(const QString &line) {
    qInfo().noquote() << line;
}

ojson decodeObject(const QString &text) {
    ojson value = ojson::parse(text.toStdString());
    if (!value.is_object())
        throw std::runtime_error("stored data is not a JSON object");
    return value;
}

} // namespace

OfflineQueue::OfflineQueue(db::AppDatabase *database, OfflineQueueGateway *gateway,
                           platform::ConnectivityMonitor *monitor, platform::Clock *clock,
                           QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_gateway(gateway)
    , m_monitor(monitor)
    , m_clock(clock) {}

OfflineQueue::~OfflineQueue() {
    stopMonitoring();
}

QCoro::Task<bool> OfflineQueue::execute(nlohmann::ordered_json data, OnlineAction onlineAction,
                                        QString operation, QString targetTable) {
    QPointer<OfflineQueue> self(this);
    // A monitor that cannot answer must not cost the write: it is stored as if offline.
    bool online = false;
    std::exception_ptr checkError;
    try {
        const platform::ConnectivityMonitor::Links links = co_await m_monitor->checkConnectivity();
        online = platform::ConnectivityMonitor::isOnline(links);
    } catch (...) {
        checkError = std::current_exception();
    }
    if (!self)
        co_return false;
    if (checkError)
        log(QStringLiteral("Ostrel: Connectivity check failed, queuing: ") + errorText(checkError));

    if (online && m_gateway->isAuthenticated()) {
        std::exception_ptr actionError;
        try {
            co_await onlineAction();
        } catch (...) {
            actionError = std::current_exception();
        }
        if (!actionError)
            co_return true;
        if (!self)
            co_return false;
        log(QStringLiteral("Ostrel: Online action failed, queuing: ") + errorText(actionError));
    }
    co_await enqueue(std::move(data), std::move(operation), std::move(targetTable));
    co_return false;
}

QCoro::Task<void> OfflineQueue::enqueue(nlohmann::ordered_json data, QString operation,
                                        QString targetTable) {
    QPointer<OfflineQueue> self(this);
    const QString text = QString::fromStdString(data.dump());
    const db::PendingSyncOperationsCompanion row = db::PendingSyncOperationsCompanion::insert(
        targetTable, operation, text, m_clock->nowLocal());
    co_await m_database->insert(&db::AppDatabase::pendingSyncOperations(), row.toColumns(),
                                db::AppDatabase::InsertMode::Plain);
    if (!self)
        co_return;
    log(QStringLiteral("Ostrel: Queued offline operation: ") + operation + QStringLiteral(" on ") +
        targetTable);
}

void OfflineQueue::startMonitoring() {
    if (m_subscription)
        return;
    m_subscription = connect(
        m_monitor, &platform::ConnectivityMonitor::connectivityChanged, this,
        [this](const platform::ConnectivityMonitor::Links &links) {
            if (!platform::ConnectivityMonitor::isOnline(links))
                return;
            startDetached(drainQueue(), QStringLiteral("Ostrel: Offline queue drain failed"));
        });
}

void OfflineQueue::stopMonitoring() {
    if (m_subscription)
        disconnect(m_subscription);
    m_subscription = {};
}

QCoro::Task<void> OfflineQueue::drainQueue() {
    QPointer<OfflineQueue> self(this);
    if (m_isDraining)
        co_return;
    if (!m_gateway->isAuthenticated())
        co_return;
    m_isDraining = true;

    std::vector<db::ResultRow> rows;
    try {
        std::vector<db::OrderBy> order{{QStringLiteral("id"), false}};
        rows = co_await m_database->select(&db::AppDatabase::pendingSyncOperations(), db::Filter(),
                                           order, std::nullopt);
    } catch (...) {
        if (self)
            m_isDraining = false;
        throw;
    }
    if (!self)
        co_return;
    if (rows.empty()) {
        m_isDraining = false;
        co_return;
    }
    log(QStringLiteral("Ostrel: Draining offline queue (") + QString::number(rows.size()) +
        QStringLiteral(" items)"));

    for (const db::ResultRow &row : rows) {
        const db::PendingSyncOperation op = db::PendingSyncOperation::fromRow(row);
        std::exception_ptr failure;
        try {
            ojson data = decodeObject(op.data);
            co_await m_gateway->executeRaw(std::move(data), op.operation, op.targetTable);
            if (!self)
                co_return;
            const db::Filter byId = db::Filter::equals(QStringLiteral("id"), op.id);
            co_await m_database->remove(&db::AppDatabase::pendingSyncOperations(), byId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            log(QStringLiteral("Ostrel: Failed to drain op ") + QString::number(op.id) +
                QStringLiteral(": ") + errorText(failure));
            break;
        }
    }
    m_isDraining = false;
}

} // namespace pelto::offline
