#include "data/datasources/agent/AgentEventStream.h"

#include "core/platform/Clock.h"
#include "core/platform/LogLine.h"
#include "data/datasources/agent/AgentBacklog.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "data/datasources/agent/AgentEventRow.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>

#include <exception>

using namespace std::chrono_literals;

namespace pelto::data {

namespace {
constexpr auto kPollInterval = 2s;
constexpr int kPollLimit = 500;

} // namespace

AgentEventStream::AgentEventStream(QString dbPath, platform::Clock &clock,
                                   std::shared_ptr<AgentBacklog> backlog, QObject *parent)
    : QObject(parent)
    , m_dbPath(std::move(dbPath))
    , m_clock(clock)
    , m_backlog(std::move(backlog)) {}

AgentEventStream::~AgentEventStream() {
    if (m_listening) {
        cancel();
    }
}

bool AgentEventStream::listen() {
    if (m_listened) {
        qWarning().noquote() << "AgentBridge: the event stream has been listened to already";
        return false;
    }
    m_listened = true;
    m_listening = true;
    m_pollTimer = m_clock.createTimer();
    connect(m_pollTimer.get(), &platform::Timer::timeout, this, &AgentEventStream::pollOnce);
    m_pollTimer->start(kPollInterval, true);
    return true;
}

void AgentEventStream::cancel() {
    if (!m_listening) {
        return;
    }
    m_listening = false;
    m_pollTimer.reset();
    m_pollDb.close();
    logLine(QStringLiteral("AgentBridge: Polling stopped, DB disposed"));
}

void AgentEventStream::pollOnce() {
    if (!m_listening || !QFileInfo::exists(m_dbPath)) {
        return;
    }
    QList<domain::ActivityEvent> events;
    try {
        if (!m_pollDb.isOpen()) {
            m_pollDb = AgentDbConnection::open(m_dbPath, AgentDbConnection::Mode::ReadWrite);
            m_pollDb.exec("PRAGMA journal_mode=WAL");
            AgentBridgeService::lockDownDbPermissions(m_dbPath);
            logLine(QStringLiteral("AgentBridge: Polling DB opened"));
        }
        // Rows the start-up copy owns are left to it: taken here they would reach tracking but
        // never the App's database.
        const std::optional<qint64> copysRows =
            m_backlog ? m_backlog->ceiling(m_pollDb) : std::nullopt;
        const QList<AgentEventRow> rows =
            AgentEventRow::readUntaken(m_pollDb, kPollLimit, copysRows.value_or(0));
        if (rows.isEmpty()) {
            return;
        }
        QList<qint64> ids;
        ids.reserve(rows.size());
        const QDateTime now = m_clock.nowLocal();
        for (const AgentEventRow &row : rows) {
            ids.append(row.id);
            if (std::optional<domain::ActivityEvent> event = row.toActivityEvent(now)) {
                events.append(std::move(*event));
            }
        }
        // Marked before anything is emitted: a pass that fails emits nothing, and its rows are
        // read again by a later pass.
        AgentEventRow::markTaken(m_pollDb, ids);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("AgentBridge: Poll error: ") + QString::fromUtf8(error.what()));
        m_pollDb.close();
        return;
    }

    // A listener may cancel or even delete the stream while handling an event.
    QPointer<AgentEventStream> self(this);
    for (const domain::ActivityEvent &event : std::as_const(events)) {
        if (!self || !m_listening) {
            return;
        }
        emit eventReceived(event);
    }
}

} // namespace pelto::data
