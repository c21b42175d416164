#pragma once

#include "BackendConfig.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace pelto::platform {
class Clock;
class Timer;
} // namespace pelto::platform

namespace pelto::backend {

class RealtimeChannel;

// The realtime socket (Phoenix channels, JSON, vsn 1.0.0). Owns the one WebSocket, the
// heartbeat, the reconnect back-off and the routing of replies (by ref) and messages (by topic)
// to the channels it handed out; keeps their access token current. Opened on the first
// subscription. Timers come from the Clock. Lives on the UI thread.
class RealtimeClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kHeartbeatInterval{25};
    // Waits before reconnecting after the 1st, 2nd, 3rd, ... failure; the last one repeats.
    static constexpr std::chrono::milliseconds kReconnectDelays[] = {
        std::chrono::milliseconds(1000), std::chrono::milliseconds(2000),
        std::chrono::milliseconds(5000), std::chrono::milliseconds(10000)};

    RealtimeClient(BackendConfig config, platform::Clock *clock, QObject *parent = nullptr);
    ~RealtimeClient() override;

    // A new channel for this socket; the caller owns it.
    std::unique_ptr<RealtimeChannel> channel(const QString &name);
    // The token joins carry and that joined channels receive at once ("access_token"); empty
    // when signed out.
    void setAccessToken(const QString &token);
    QString accessToken() const { return m_accessToken; }
    bool isConnected() const;
    // Closes the socket and stops reconnecting until the next subscription.
    void disconnectSocket();

signals:
    void connectedChanged(bool connected);

private:
    friend class RealtimeChannel;

    void attach(RealtimeChannel *channel);
    void detach(RealtimeChannel *channel);
    void ensureConnected();
    // Sends one message; returns its ref ("" when the socket is not up).
    QString push(const QString &topic, const char *event, const nlohmann::ordered_json &payload,
                 const QString &joinRef, RealtimeChannel *replyTo);
    void onConnected();
    void onDisconnected();
    void onTextMessage(const QString &text);
    void onHeartbeatTimer();
    void scheduleReconnect();

    BackendConfig m_config;
    platform::Clock *m_clock;
    QWebSocket m_socket;
    std::unique_ptr<platform::Timer> m_heartbeatTimer;
    std::unique_ptr<platform::Timer> m_reconnectTimer;
    std::vector<RealtimeChannel *> m_channels;
    std::map<QString, QPointer<RealtimeChannel>> m_pendingReplies;
    QString m_pendingHeartbeat;
    QString m_accessToken;
    quint64 m_nextRef = 1;
    int m_failures = 0;
    bool m_wanted = false;
    bool m_up = false;
    bool m_connecting = false;
};

} // namespace pelto::backend
