#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <vector>

namespace pelto::platform {
class Timer;
}

namespace pelto::backend {

class RealtimeClient;

// One channel on the realtime socket ("realtime:<name>") with its postgres_changes INSERT
// subscriptions. Owned by whoever asked RealtimeClient for it; destroying or unsubscribing it
// leaves the channel on the server. While subscribed it is joined again after every reconnect
// of the socket and after a refused or unanswered join. Lives on the UI thread.
class RealtimeChannel : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Joining, Joined, Errored };
    Q_ENUM(State)

    // How long a join may stay unanswered, and the pause before a refused join is retried.
    static constexpr std::chrono::seconds kJoinTimeout{10};
    static constexpr std::chrono::seconds kRejoinDelay{5};

    ~RealtimeChannel() override;

    // Adds an INSERT subscription on a table of the "public" schema; `filter` is empty or the
    // server's equality form "column=eq.value". Call before subscribe().
    RealtimeChannel &onInsert(const QString &table, const QString &filter = {});
    // Joins now (or as soon as the socket is up) and keeps the channel joined.
    void subscribe();
    // Leaves the channel; no more inserts are delivered.
    void unsubscribe();
    // Completes with true once joined, false when `timeout` passes first.
    QCoro::Task<bool> waitUntilJoined(std::chrono::milliseconds timeout);

    QString name() const { return m_name; }
    QString topic() const { return QStringLiteral("realtime:") + m_name; }
    State state() const { return m_state; }

signals:
    // The new row of an insert into `table`.
    void inserted(const nlohmann::ordered_json &row, const QString &table);
    void stateChanged(pelto::backend::RealtimeChannel::State state);

private:
    friend class RealtimeClient;
    struct Change {
        QString table;
        QString filter;
    };

    RealtimeChannel(QString name, RealtimeClient *client);
    // Sends phx_join with the current token (when the socket is up).
    void join();
    void socketClosed();
    void handleReply(const QString &ref, const nlohmann::ordered_json &payload);
    void handleMessage(const QString &event, const nlohmann::ordered_json &payload);
    void setState(State state);
    nlohmann::ordered_json joinPayload() const;

    QString m_name;
    QPointer<RealtimeClient> m_client;
    std::vector<Change> m_changes;
    State m_state = State::Closed;
    bool m_wanted = false;
    QString m_joinRef;
    std::unique_ptr<platform::Timer> m_rejoinTimer;
};

} // namespace pelto::backend
