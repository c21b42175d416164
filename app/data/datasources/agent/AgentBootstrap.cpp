#include "data/datasources/agent/AgentBootstrap.h"

#include "core/database/ActivityEventsCompanion.h"
#include "core/database/daos/ActivityDao.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "domain/entities/EventType.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace pelto::data {

namespace {

void log(const QString &line) {
    qInfo().noquote() << line;
}

using Rows = std::vector<db::ActivityEventsCompanion>;

// The rows of events [from, to) as activity_events stores them. The result is shared, since an
// awaited QFuture hands out a copy of its result.
std::shared_ptr<Rows> rowsOf(const QList<domain::ActivityEvent> &events, qsizetype from,
                             qsizetype to) {
    auto rows = std::make_shared<Rows>();
    rows->reserve(static_cast<size_t>(to - from));
    for (qsizetype i = from; i < to; ++i) {
        const domain::ActivityEvent &event = events.at(i);
        db::ActivityEventsCompanion row;
        row.id = event.id;
        row.timestamp = event.timestamp;
        row.type = domain::nameOf(event.type);
        row.appBundleId = event.appBundleId;
        row.windowTitle = event.windowTitle;
        rows->push_back(std::move(row));
    }
    return rows;
}

} // namespace

AgentBootstrap::AgentBootstrap(AgentBridgeService *bridge, db::ActivityDao *activityDao,
                               QObject *parent)
    : QObject(parent)
    , m_bridge(bridge)
    , m_activityDao(activityDao) {}

QCoro::Task<int> AgentBootstrap::run() {
    co_await m_bridge->ensureRunning();
    const QList<domain::ActivityEvent> events = co_await m_bridge->backfillUnsyncedEvents();
    if (events.isEmpty())
        co_return 0;

    // All rows in one transaction. A transaction that fails stores nothing, so a failed range is
    // split in halves until each row that cannot be stored stands alone: a few bad rows cost a
    // few dozen transactions instead of one per row, and every other row is still stored.
    int stored = 0;
    QStringList unstored;
    std::vector<std::pair<qsizetype, qsizetype>> ranges{{0, events.size()}};
    while (!ranges.empty()) {
        const auto [from, to] = ranges.back();
        ranges.pop_back();
        // Thousands of rows: their values are built off the UI thread.
        QFuture<std::shared_ptr<Rows>> building = QtConcurrent::run(&rowsOf, events, from, to);
        const std::shared_ptr<Rows> batch = co_await building;
        QString failure;
        try {
            co_await m_activityDao->insertEvents(std::move(*batch));
            stored += static_cast<int>(to - from);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        if (failure.isNull())
            continue;
        if (to - from == 1) {
            const QString &id = events.at(from).id;
            log(QStringLiteral("AgentBridge: Skipped event %1: %2").arg(id, failure));
            unstored.append(id);
            continue;
        }
        // The first half goes on top, so rows are stored and skipped in their order.
        const qsizetype middle = from + (to - from) / 2;
        ranges.emplace_back(middle, to);
        ranges.emplace_back(from, middle);
    }

    if (!unstored.isEmpty()) {
        // An id the App already holds was copied before; any other row that failed goes back to
        // the agent's queue for the next start, instead of staying taken and never stored.
        // When the App cannot even say which ids it holds, every failed row goes back: a row
        // copied twice is skipped the next time.
        QSet<QString> held;
        try {
            held = co_await m_activityDao->storedIds(unstored);
        } catch (const std::exception &) {
            held.clear();
        }
        QStringList giveBack;
        for (const QString &id : std::as_const(unstored)) {
            if (!held.contains(id))
                giveBack.append(id);
        }
        if (!giveBack.isEmpty())
            co_await m_bridge->returnUnstoredEvents(giveBack);
    }

    log(QStringLiteral("AgentBridge: Backfilled %1 / %2 events").arg(stored).arg(events.size()));
    co_return stored;
}

} // namespace pelto::data
