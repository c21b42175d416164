#include "RealtimeClient.h"

#include "JsonText.h"
#include "RealtimeChannel.h"
#include "core/platform/Clock.h"

#include <QDebug>

#include <algorithm>

namespace pelto::backend {

namespace {

using ojson = nlohmann::ordered_json;

// A socket that has not connected by then is given up and retried.
constexpr std::chrono::seconds kConnectTimeout{10};

} // namespace

RealtimeClient::RealtimeClient(BackendConfig config, platform::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_clock(clock)
    , m_heartbeatTimer(clock->createTimer())
    , m_reconnectTimer(clock->createTimer()) {
    connect(&m_socket, &QWebSocket::connected, this, &RealtimeClient::onConnected);
    connect(&m_socket, &QWebSocket::disconnected, this, &RealtimeClient::onDisconnected);
    connect(&m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                if (m_socket.state() != QAbstractSocket::ConnectedState)
                    onDisconnected();
            });
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &RealtimeClient::onTextMessage);
    connect(m_heartbeatTimer.get(), &platform::Timer::timeout, this,
            &RealtimeClient::onHeartbeatTimer);
    connect(m_reconnectTimer.get(), &platform::Timer::timeout, this, [this] {
        if (m_connecting) {
            m_socket.abort();
            onDisconnected();
        } else {
            ensureConnected();
        }
    });
}

RealtimeClient::~RealtimeClient() {
    m_socket.disconnect(this);
    m_socket.abort();
}

std::unique_ptr<RealtimeChannel> RealtimeClient::channel(const QString &name) {
    std::unique_ptr<RealtimeChannel> created(new RealtimeChannel(name, this));
    attach(created.get());
    return created;
}

void RealtimeClient::attach(RealtimeChannel *channel) {
    m_channels.push_back(channel);
}

void RealtimeClient::detach(RealtimeChannel *channel) {
    m_channels.erase(std::remove(m_channels.begin(), m_channels.end(), channel), m_channels.end());
    for (auto it = m_pendingReplies.begin(); it != m_pendingReplies.end();) {
        if (it->second == channel)
            it = m_pendingReplies.erase(it);
        else
            ++it;
    }
}

bool RealtimeClient::isConnected() const {
    return m_up;
}

void RealtimeClient::setAccessToken(const QString &token) {
    if (token == m_accessToken)
        return;
    m_accessToken = token;
    if (token.isEmpty())
        return;
    ojson payload;
    payload["access_token"] = token.toStdString();
    for (RealtimeChannel *channel : m_channels) {
        if (channel->state() == RealtimeChannel::State::Joined)
            push(channel->topic(), "access_token", payload, channel->m_joinRef, nullptr);
    }
}

void RealtimeClient::ensureConnected() {
    m_wanted = true;
    if (m_up || m_connecting || m_reconnectTimer->isActive())
        return;
    m_connecting = true;
    m_reconnectTimer->start(kConnectTimeout, false);
    m_socket.open(m_config.realtimeUrl());
}

void RealtimeClient::disconnectSocket() {
    m_wanted = false;
    m_reconnectTimer->stop();
    m_heartbeatTimer->stop();
    m_socket.close();
}

QString RealtimeClient::push(const QString &topic, const char *event,
                             const nlohmann::ordered_json &payload, const QString &joinRef,
                             RealtimeChannel *replyTo) {
    if (!m_up)
        return {};
    const QString ref = QString::number(m_nextRef++);
    ojson message;
    message["topic"] = topic.toStdString();
    message["event"] = event;
    message["payload"] = payload;
    message["ref"] = ref.toStdString();
    // A join's own ref becomes the join_ref of everything sent on that join.
    const QString effectiveJoinRef = qstrcmp(event, "phx_join") == 0 ? ref : joinRef;
    if (!effectiveJoinRef.isEmpty())
        message["join_ref"] = effectiveJoinRef.toStdString();
    m_socket.sendTextMessage(QString::fromStdString(message.dump()));
    if (replyTo)
        m_pendingReplies[ref] = replyTo;
    return ref;
}

void RealtimeClient::onConnected() {
    m_connecting = false;
    m_up = true;
    m_failures = 0;
    m_reconnectTimer->stop();
    m_pendingHeartbeat.clear();
    m_heartbeatTimer->start(kHeartbeatInterval, true);
    emit connectedChanged(true);
    const std::vector<QPointer<RealtimeChannel>> channels(m_channels.begin(), m_channels.end());
    for (const auto &channel : channels) {
        if (channel && channel->m_wanted)
            channel->join();
    }
}

void RealtimeClient::onDisconnected() {
    const bool wasUp = m_up;
    if (!wasUp && !m_connecting)
        return;
    m_up = false;
    m_connecting = false;
    m_heartbeatTimer->stop();
    m_reconnectTimer->stop();
    m_pendingReplies.clear();
    m_pendingHeartbeat.clear();
    const std::vector<QPointer<RealtimeChannel>> channels(m_channels.begin(), m_channels.end());
    for (const auto &channel : channels) {
        if (channel)
            channel->socketClosed();
    }
    if (wasUp) {
        qInfo().noquote() << "Backend: realtime socket closed";
        emit connectedChanged(false);
    }
    if (m_wanted)
        scheduleReconnect();
}

void RealtimeClient::scheduleReconnect() {
    if (m_reconnectTimer->isActive())
        return;
    constexpr int count = int(std::size(kReconnectDelays));
    const auto delay = kReconnectDelays[std::min(m_failures, count - 1)];
    ++m_failures;
    m_reconnectTimer->start(delay, false);
}

void RealtimeClient::onHeartbeatTimer() {
    if (!m_up)
        return;
    if (!m_pendingHeartbeat.isEmpty()) {
        // The last heartbeat went unanswered: the link is dead even if TCP has not noticed.
        qWarning().noquote() << "Backend: realtime heartbeat unanswered; reconnecting";
        m_socket.abort();
        onDisconnected();
        return;
    }
    m_pendingHeartbeat =
        push(QStringLiteral("phoenix"), "heartbeat", ojson::object(), QString(), nullptr);
}

void RealtimeClient::onTextMessage(const QString &text) {
    const auto message = ojson::parse(text.toStdString(), nullptr, false);
    if (!message.is_object())
        return;
    const QString topic = jsonText(message, "topic");
    const QString event = jsonText(message, "event");
    const QString ref = jsonText(message, "ref");
    const ojson payload = message.value("payload", ojson::object());

    if (event == QLatin1String("phx_reply")) {
        if (!ref.isEmpty() && ref == m_pendingHeartbeat) {
            m_pendingHeartbeat.clear();
            return;
        }
        const auto pending = m_pendingReplies.find(ref);
        if (pending == m_pendingReplies.end())
            return;
        const QPointer<RealtimeChannel> channel = pending->second;
        m_pendingReplies.erase(pending);
        if (channel)
            channel->handleReply(ref, payload);
        return;
    }
    // A listener may delete its channel while it handles an insert.
    const std::vector<QPointer<RealtimeChannel>> channels(m_channels.begin(), m_channels.end());
    for (const auto &channel : channels) {
        if (channel && channel->topic() == topic)
            channel->handleMessage(event, payload);
    }
}

} // namespace pelto::backend
