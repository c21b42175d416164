#include "FakeHost.h"

#include <QCoro/QCoroTask>

namespace pelto::testing {

// A LocalChannel that notes each App call in the FakeHost before answering it.
class FakeHost::RecordingChannel : public pelto::LocalChannel {
public:
    RecordingChannel(QString name, QList<Call> *calls)
        : LocalChannel(std::move(name))
        , m_calls(calls) {}

    QCoro::Task<HostReply> invoke(QString method, Value arguments) override {
        m_calls->append({name(), method, arguments});
        HostReply reply = co_await LocalChannel::invoke(std::move(method), std::move(arguments));
        co_return reply;
    }

private:
    QList<Call> *m_calls;
};

namespace {

QCoro::Task<HostReply> replyWith(HostReply reply) {
    co_return reply;
}

} // namespace

FakeHost::FakeHost() {
    for (const char *name :
         {channels::kTracking, channels::kMenubar, channels::kMenubarEvents, channels::kOverlay,
          channels::kSettings, channels::kSidebar, channels::kUpdater}) {
        const QString key = QString::fromLatin1(name);
        m_channels.emplace(key, std::make_unique<RecordingChannel>(key, &m_calls));
    }
}

FakeHost::~FakeHost() = default;

FakeHost::RecordingChannel *FakeHost::recordingChannel(const QString &name) {
    const auto it = m_channels.find(name);
    return it == m_channels.end() ? nullptr : it->second.get();
}

pelto::HostChannel *FakeHost::channel(const QString &name) {
    return recordingChannel(name);
}

QQuickView *FakeHost::mainView() {
    if (!m_view)
        m_view = std::make_unique<QQuickView>();
    return m_view.get();
}

void FakeHost::setLoginLinkHandler(LoginLinkHandler handler) {
    m_loginLinkHandler = std::move(handler);
    const auto pending = std::exchange(m_pendingLinks, {});
    for (const QUrl &link : pending)
        m_loginLinkHandler(link);
}

void FakeHost::deliverLoginLink(const QUrl &link) {
    if (m_loginLinkHandler)
        m_loginLinkHandler(link);
    else
        m_pendingLinks.append(link);
}

void FakeHost::answer(const QString &channel, const QString &method, pelto::Value value) {
    setHandler(channel, method, [value](Value) { return replyWith(HostReply::ok(value)); });
}

void FakeHost::fail(const QString &channel, const QString &method, const QString &code,
                    const QString &message) {
    setHandler(channel, method,
               [code, message](Value) { return replyWith(HostReply::error(code, message)); });
}

void FakeHost::setHandler(const QString &channel, const QString &method,
                          pelto::LocalChannel::HostHandler handler) {
    if (RecordingChannel *c = recordingChannel(channel))
        c->setHostHandler(method, std::move(handler));
}

void FakeHost::removeHandler(const QString &channel, const QString &method) {
    if (RecordingChannel *c = recordingChannel(channel))
        c->removeHostHandler(method);
}

QList<FakeHost::Call> FakeHost::calls(const QString &channel, const QString &method) const {
    QList<Call> out;
    for (const Call &call : m_calls) {
        if (call.channel == channel && call.method == method)
            out.append(call);
    }
    return out;
}

pelto::HostReply FakeHost::callApp(const QString &channel, const QString &method,
                                   pelto::Value arguments) {
    RecordingChannel *c = recordingChannel(channel);
    if (!c)
        return HostReply::noHandler();
    return QCoro::waitFor(c->callApp(method, std::move(arguments)));
}

bool FakeHost::hasAppHandler(const QString &channel) const {
    const auto it = m_channels.find(channel);
    return it != m_channels.end() && it->second->hasAppHandler();
}

void FakeHost::emitEvent(const QString &channel, const pelto::Value &event) {
    if (RecordingChannel *c = recordingChannel(channel))
        c->emitEvent(event);
}

} // namespace pelto::testing
