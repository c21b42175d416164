#pragma once

#include "data/datasources/agent/AgentDbConnection.h"
#include "domain/entities/ActivityEvent.h"

#include <QObject>
#include <QString>

#include <memory>

namespace pelto::platform {
class Clock;
class Timer;
} // namespace pelto::platform

namespace pelto::data {

class AgentBacklog;

// One subscription to the agent's new events: while listened to, every 2 seconds it takes up to
// 500 untaken rows over one read-write connection kept open between passes, marks them taken and
// emits their events in row order. While a start-up copy owns the rows waiting at start-up
// (`backlog`), only rows above those are taken here. Single listener: listen() works once; a new
// subscription needs a new stream. Owns its timer and connection; UI thread.
class AgentEventStream : public QObject {
    Q_OBJECT
public:
    AgentEventStream(QString dbPath, platform::Clock &clock,
                     std::shared_ptr<AgentBacklog> backlog = nullptr, QObject *parent = nullptr);
    ~AgentEventStream() override;

    // Starts the poll; the first pass runs one interval later. False when the stream was
    // listened to before.
    bool listen();
    // Stops the poll and closes the connection. The stream emits nothing afterwards.
    void cancel();
    bool isListening() const { return m_listening; }

    // One pass, as the timer runs it.
    void pollOnce();

signals:
    void eventReceived(const pelto::domain::ActivityEvent &event);

private:
    QString m_dbPath;
    platform::Clock &m_clock;
    std::shared_ptr<AgentBacklog> m_backlog;
    std::unique_ptr<platform::Timer> m_pollTimer;
    AgentDbConnection m_pollDb;
    bool m_listened = false;
    bool m_listening = false;
};

} // namespace pelto::data
