#include "core/services/offline/OfflineQueue.h"

#include "core/async/DetachedTask.h"
#include "core/database/AppDatabase.h"
#include "core/database/JsonColumn.h"
#include "core/database/PendingSyncOperation.h"
#include "core/database/PendingSyncOperationsCompanion.h"
#include "core/platform/Clock.h"
#include "core/platform/LogLine.h"
#include "core/platform/network/ConnectivityMonitor.h"
#include "core/services/backend/AuthEvent.h"
#include "core/services/offline/OfflineQueueGateway.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

namespace pelto::offline {

namespace {

using ojson = nlohmann::ordered_json;
using async::errorText;
using async::startDetached;

ojson decodeObject(const QString &text) {
    std::optional<ojson> value = db::jsonObjectColumn(text);
    if (!value)
        throw std::runtime_error("stored data is not a JSON object");
    return std::move(*value);
}

// The user a stored payload was written for, when it names one.
std::optional<QString> payloadUser(const QString &text) {
    return db::jsonTextMember(text, "user_id");
}

} // namespace

OfflineQueue::OfflineQueue(db::AppDatabase *database, OfflineQueueGateway *gateway,
                           platform::ConnectivityMonitor *monitor, platform::Clock *clock,
                           QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_gateway(gateway)
    , m_monitor(monitor)
    , m_clock(clock)
    , m_retryTimer(clock->createTimer()) {
    connect(m_retryTimer.get(), &platform::Timer::timeout, this, &OfflineQueue::onRetryDue);
}

OfflineQueue::~OfflineQueue() {
    stopMonitoring();
}

QCoro::Task<OfflineQueue::LinkCheck> OfflineQueue::checkLink() {
    LinkCheck check;
    try {
        const platform::ConnectivityMonitor::Links links = co_await m_monitor->checkConnectivity();
        check.online = platform::ConnectivityMonitor::isOnline(links);
    } catch (...) {
        check.error = std::current_exception();
    }
    co_return check;
}

QCoro::Task<bool> OfflineQueue::execute(nlohmann::ordered_json data, OnlineAction onlineAction,
                                        QString operation, QString targetTable) {
    QPointer<OfflineQueue> self(this);
    // A monitor that cannot answer must not cost the write: it is stored as if offline.
    const LinkCheck check = co_await checkLink();
    const bool online = check.online;
    const std::exception_ptr checkError = check.error;
    if (!self)
        co_return false;
    if (checkError)
        logLine(QStringLiteral("Ostrel: Connectivity check failed, queuing: ") +
                errorText(checkError));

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
        logLine(QStringLiteral("Ostrel: Online action failed, queuing: ") + errorText(actionError));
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
    logLine(QStringLiteral("Ostrel: Queued offline operation: ") + operation +
            QStringLiteral(" on ") + targetTable);
    // A write stored while the link is up (its direct write failed) would otherwise wait for a
    // change of the network that may never come.
    armRetry();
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
    // The subscription reports the present state at once; the start-up replay below covers it.
    m_subscribingToAuth = true;
    m_authSubscription = m_gateway->authStateChanges(
        this, [this](const backend::AuthEvent &event) { onAuthEvent(event); });
    m_subscribingToAuth = false;
    // Monitors report changes only, so writes stored in an earlier run would wait for one.
    startReplay();
}

void OfflineQueue::stopMonitoring() {
    if (m_subscription)
        disconnect(m_subscription);
    m_subscription = {};
    if (m_authSubscription)
        disconnect(m_authSubscription);
    m_authSubscription = {};
    m_retryTimer->stop();
}

bool OfflineQueue::isRetryPending() const {
    return m_retryTimer->isActive();
}

void OfflineQueue::onAuthEvent(const backend::AuthEvent &event) {
    if (m_subscribingToAuth)
        return;
    const bool signedIn = event.kind == backend::AuthEvent::Kind::SignedIn ||
                          (event.kind == backend::AuthEvent::Kind::InitialSession && event.session);
    if (signedIn)
        startReplay();
}

void OfflineQueue::startReplay() {
    startDetached(replayIfOnline(), QStringLiteral("Ostrel: Offline queue drain failed"));
}

QCoro::Task<void> OfflineQueue::replayIfOnline() {
    QPointer<OfflineQueue> self(this);
    if (!m_gateway->isAuthenticated() || m_isDraining)
        co_return;
    const LinkCheck check = co_await checkLink();
    const bool online = check.online;
    const std::exception_ptr checkError = check.error;
    if (!self)
        co_return;
    if (checkError) {
        // Not knowing is no reason to give up on the stored writes: look again later.
        logLine(QStringLiteral("Ostrel: Connectivity check failed, replay postponed: ") +
                errorText(checkError));
        armRetry();
        co_return;
    }
    // Without a link the monitor's next change event starts the replay.
    if (online)
        co_await drainQueue();
}

void OfflineQueue::armRetry() {
    if (!m_subscription || m_retryTimer->isActive())
        return;
    m_retryTimer->start(m_retryDelay, false);
}

void OfflineQueue::onRetryDue() {
    // The next retry waits longer unless this one empties the queue (which starts it over).
    m_retryDelay = std::min<std::chrono::milliseconds>(m_retryDelay * 2, kLongestRetryDelay);
    startReplay();
}

QCoro::Task<void> OfflineQueue::drainQueue() {
    QPointer<OfflineQueue> self(this);
    if (m_isDraining)
        co_return;
    if (!m_gateway->isAuthenticated())
        co_return;
    const std::optional<QString> user = m_gateway->userId();
    m_isDraining = true;

    // Writes stored while a pass runs (a session's end stored behind its create, at start-up the
    // usual order) go in the next pass: no other drain may start meanwhile, and the retry they
    // armed stops once the queue is empty. Each pass reads only rows stored after those an
    // earlier pass read (ids only grow), so no row goes twice in one drain.
    qint64 lastRead = 0;
    bool failed = false;
    bool userChanged = false;
    while (!failed && !userChanged) {
        std::vector<db::ResultRow> rows;
        try {
            std::vector<db::OrderBy> order{{QStringLiteral("id"), false}};
            const db::Filter after = db::Filter::atLeast(QStringLiteral("id"), lastRead + 1);
            rows = co_await m_database->select(&db::AppDatabase::pendingSyncOperations(), after,
                                               order, std::nullopt);
        } catch (...) {
            if (self)
                m_isDraining = false;
            throw;
        }
        if (!self)
            co_return;

        // Another user's writes would be refused (or, worse, land under the wrong account):
        // they wait, without holding back this user's, until their user signs in.
        std::vector<db::PendingSyncOperation> ops;
        qsizetype held = 0;
        for (const db::ResultRow &row : rows) {
            db::PendingSyncOperation op = db::PendingSyncOperation::fromRow(row);
            lastRead = std::max(lastRead, op.id);
            const std::optional<QString> owner = payloadUser(op.data);
            if (owner && owner != user)
                ++held;
            else
                ops.push_back(std::move(op));
        }
        if (held > 0)
            logLine(QStringLiteral("Ostrel: Holding ") + QString::number(held) +
                    QStringLiteral(" stored operations of another user"));
        if (ops.empty())
            break;
        logLine(QStringLiteral("Ostrel: Draining offline queue (") + QString::number(ops.size()) +
                QStringLiteral(" items)"));

        for (const db::PendingSyncOperation &op : ops) {
            // A sign-out or a change of user during the drain: never send a row with someone
            // else's session.
            if (m_gateway->userId() != user) {
                userChanged = true;
                break;
            }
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
                logLine(QStringLiteral("Ostrel: Failed to drain op ") + QString::number(op.id) +
                        QStringLiteral(": ") + errorText(failure));
                failed = true;
                break;
            }
        }
    }
    m_isDraining = false;
    if (failed) {
        armRetry();
    } else if (userChanged) {
        // The sign-in that changed the user found this drain running and started none.
        if (m_gateway->isAuthenticated())
            startDetached(drainQueue(), QStringLiteral("Ostrel: Offline queue drain failed"));
    } else {
        // Nothing of this user's is left: the last read found none, and nothing ran since.
        m_retryDelay = kFirstRetryDelay;
        m_retryTimer->stop();
    }
}

QCoro::Task<qint64> OfflineQueue::dropForUser(db::AppDatabase *database, QString userId) {
    const std::vector<db::ResultRow> rows = co_await database->select(
        &db::AppDatabase::pendingSyncOperations(), db::Filter(), {}, std::nullopt);
    std::vector<db::SqlValue> ids;
    for (const db::ResultRow &row : rows) {
        const db::PendingSyncOperation op = db::PendingSyncOperation::fromRow(row);
        if (payloadUser(op.data) == userId)
            ids.emplace_back(op.id);
    }
    if (ids.empty())
        co_return 0;
    co_return co_await database->remove(&db::AppDatabase::pendingSyncOperations(),
                                        db::Filter::isIn(QStringLiteral("id"), ids));
}

} // namespace pelto::offline
