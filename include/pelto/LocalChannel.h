#pragma once

// An in-process HostChannel: the host registers handlers per method for the App's calls, calls
// the App through the App's incoming handler, and pushes events to the App's listeners. The host
// process and the tests' fake host both use it. UI thread only.
//
// Handlers are std::functions that return a task; write them as plain lambdas that call a member
// coroutine, never as capturing coroutine lambdas (the captures would die before the frame).

#include <pelto/Host.h>

#include <algorithm>
#include <map>
#include <vector>

namespace pelto {

class LocalChannel : public HostChannel {
public:
    using HostHandler = std::function<QCoro::Task<HostReply>(Value arguments)>;

    explicit LocalChannel(QString name)
        : m_name(std::move(name)) {}

    QString name() const override { return m_name; }

    // App -> host.
    QCoro::Task<HostReply> invoke(QString method, Value arguments) override {
        const auto it = m_hostHandlers.find(method);
        if (it == m_hostHandlers.end())
            co_return HostReply::noHandler();
        const HostHandler handler = it->second;
        HostReply reply = co_await handler(std::move(arguments));
        co_return reply;
    }

    void setIncomingHandler(IncomingHandler handler) override { m_appHandler = std::move(handler); }

    ListenerId addEventListener(EventListener listener) override {
        const ListenerId id = ++m_lastListenerId;
        m_listeners.emplace_back(id, std::move(listener));
        return id;
    }

    void removeEventListener(ListenerId id) override {
        std::erase_if(m_listeners, [id](const auto &entry) { return entry.first == id; });
    }

    // Host side: answers the App's calls of one method.
    void setHostHandler(const QString &method, HostHandler handler) {
        m_hostHandlers[method] = std::move(handler);
    }

    // Host side: the App's calls of that method get "no handler" again.
    void removeHostHandler(const QString &method) { m_hostHandlers.erase(method); }

    // Host side: calls the App; "no handler" while the App has not registered one.
    QCoro::Task<HostReply> callApp(QString method, Value arguments) {
        if (!m_appHandler)
            co_return HostReply::noHandler();
        const IncomingHandler handler = m_appHandler;
        HostReply reply = co_await handler(std::move(method), std::move(arguments));
        co_return reply;
    }

    bool hasAppHandler() const { return static_cast<bool>(m_appHandler); }

    // Host side: delivers one event to every listener, in the order they were added. A listener
    // may remove itself (or another) while being called.
    void emitEvent(const Value &event) {
        const auto snapshot = m_listeners;
        for (const auto &[id, listener] : snapshot) {
            const bool stillListening = std::any_of(m_listeners.begin(), m_listeners.end(),
                                                    [id](const auto &e) { return e.first == id; });
            if (stillListening)
                listener(event);
        }
    }

private:
    QString m_name;
    std::map<QString, HostHandler> m_hostHandlers;
    IncomingHandler m_appHandler;
    std::vector<std::pair<ListenerId, EventListener>> m_listeners;
    ListenerId m_lastListenerId = 0;
};

} // namespace pelto
