#include "RealtimeChannel.h"

#include "JsonText.h"
#include "RealtimeClient.h"
#include "core/async/NextSignal.h"
#include "core/platform/Clock.h"

#include <QDebug>

namespace pelto::backend {

namespace {

using ojson = nlohmann::ordered_json;

} // namespace

RealtimeChannel::RealtimeChannel(QString name, RealtimeClient *client)
    : m_name(std::move(name))
    , m_client(client)
    , m_rejoinTimer(client->m_clock->createTimer()) {
    connect(m_rejoinTimer.get(), &platform::Timer::timeout, this, [this] {
        if (m_wanted)
            join();
    });
}

RealtimeChannel::~RealtimeChannel() {
    if (!m_client)
        return;
    if (m_state == State::Joined || m_state == State::Joining)
        m_client->push(topic(), "phx_leave", ojson::object(), m_joinRef, nullptr);
    m_client->detach(this);
}

RealtimeChannel &RealtimeChannel::onInsert(const QString &table, const QString &filter) {
    m_changes.push_back(Change{table, filter});
    return *this;
}

void RealtimeChannel::subscribe() {
    m_wanted = true;
    if (!m_client)
        return;
    if (m_client->isConnected())
        join();
    else
        m_client->ensureConnected();
}

void RealtimeChannel::unsubscribe() {
    m_wanted = false;
    m_rejoinTimer->stop();
    if (m_client && (m_state == State::Joined || m_state == State::Joining))
        m_client->push(topic(), "phx_leave", ojson::object(), m_joinRef, nullptr);
    setState(State::Closed);
}

QCoro::Task<bool> RealtimeChannel::waitUntilJoined(std::chrono::milliseconds timeout) {
    QPointer<RealtimeChannel> self(this);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_state != State::Joined) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            co_return false;
        const auto changed =
            co_await pelto::async::nextSignal(this, &RealtimeChannel::stateChanged, left);
        if (!self || !changed)
            co_return false;
    }
    co_return true;
}

ojson RealtimeChannel::joinPayload() const {
    ojson changes = ojson::array();
    for (const Change &change : m_changes) {
        ojson entry;
        entry["event"] = "INSERT";
        entry["schema"] = "public";
        entry["table"] = change.table.toStdString();
        if (!change.filter.isEmpty())
            entry["filter"] = change.filter.toStdString();
        changes.push_back(std::move(entry));
    }
    ojson config;
    config["broadcast"] = {{"ack", false}, {"self", false}};
    config["presence"] = {{"key", ""}};
    config["postgres_changes"] = std::move(changes);
    config["private"] = false;
    ojson payload;
    payload["config"] = std::move(config);
    if (m_client && !m_client->accessToken().isEmpty())
        payload["access_token"] = m_client->accessToken().toStdString();
    return payload;
}

void RealtimeChannel::join() {
    if (!m_client || !m_client->isConnected())
        return;
    m_joinRef = m_client->push(topic(), "phx_join", joinPayload(), QString(), this);
    setState(State::Joining);
    // Unanswered joins are sent again; so are refused ones, after a pause.
    m_rejoinTimer->start(kJoinTimeout, false);
}

void RealtimeChannel::socketClosed() {
    m_rejoinTimer->stop();
    if (m_state != State::Closed)
        setState(m_wanted ? State::Errored : State::Closed);
}

void RealtimeChannel::handleReply(const QString &ref, const nlohmann::ordered_json &payload) {
    if (ref != m_joinRef || !m_wanted)
        return;
    if (jsonText(payload, "status") == QLatin1String("ok")) {
        m_rejoinTimer->stop();
        setState(State::Joined);
        return;
    }
    const auto response = payload.value("response", ojson::object());
    qWarning().noquote() << "Backend: realtime channel" << m_name
                         << "refused:" << jsonText(response, "reason");
    setState(State::Errored);
    m_rejoinTimer->start(kRejoinDelay, false);
}

void RealtimeChannel::handleMessage(const QString &event, const nlohmann::ordered_json &payload) {
    if (event == QLatin1String("postgres_changes")) {
        if (m_state != State::Joined)
            return;
        const auto data = payload.value("data", ojson::object());
        if (!data.is_object())
            return;
        const QString type =
            jsonText(data, "type").isEmpty() ? jsonText(data, "eventType") : jsonText(data, "type");
        if (type != QLatin1String("INSERT"))
            return;
        const auto record =
            data.contains("record") ? data["record"] : data.value("new", ojson::object());
        emit inserted(record, jsonText(data, "table"));
        return;
    }
    if (event == QLatin1String("phx_error") || (event == QLatin1String("phx_close") && m_wanted)) {
        setState(State::Errored);
        if (m_wanted)
            m_rejoinTimer->start(kRejoinDelay, false);
        return;
    }
    if (event == QLatin1String("phx_close"))
        setState(State::Closed);
}

void RealtimeChannel::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace pelto::backend
