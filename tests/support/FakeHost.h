#pragma once

#include <pelto/Host.h>
#include <pelto/LocalChannel.h>

#include <QList>
#include <QQuickView>

#include <map>
#include <memory>

namespace pelto::testing {

// A Host for tests. Serves the seven channel names, records every call the App makes on them,
// and answers each method the way a test scripted it: a value, an error, or (the default)
// "no handler". A test also plays the host's side: it calls the App's incoming handlers and
// pushes events to the App's listeners. UI thread only.
class FakeHost : public pelto::Host {
public:
    struct Call {
        QString channel;
        QString method;
        pelto::Value arguments;
    };

    FakeHost();
    ~FakeHost() override;

    pelto::HostChannel *channel(const QString &name) override;
    QQuickView *mainView() override;
    void openUrl(const QUrl &url) override { m_openedUrls.append(url); }
    void setLoginLinkHandler(LoginLinkHandler handler) override;
    void startFailed(const QString &reason) override { m_failures.append(reason); }

    // Scripting the host's answers to the App's calls.
    void answer(const QString &channel, const QString &method, pelto::Value value);
    void fail(const QString &channel, const QString &method, const QString &code,
              const QString &message = {});
    void setHandler(const QString &channel, const QString &method,
                    pelto::LocalChannel::HostHandler handler);
    // Back to "no handler" for that method.
    void removeHandler(const QString &channel, const QString &method);

    // Every call the App made, in order; or those of one channel and method.
    const QList<Call> &calls() const { return m_calls; }
    QList<Call> calls(const QString &channel, const QString &method) const;
    void clearCalls() { m_calls.clear(); }

    // The host's side of the channels.
    pelto::HostReply callApp(const QString &channel, const QString &method,
                             pelto::Value arguments = nullptr);
    bool hasAppHandler(const QString &channel) const;
    void emitEvent(const QString &channel, const pelto::Value &event);

    // Delivers a login-callback link as the host process would (kept until a handler is set).
    void deliverLoginLink(const QUrl &link);

    const QList<QUrl> &openedUrls() const { return m_openedUrls; }
    const QStringList &failures() const { return m_failures; }

private:
    class RecordingChannel;

    RecordingChannel *recordingChannel(const QString &name);

    std::map<QString, std::unique_ptr<RecordingChannel>> m_channels;
    QList<Call> m_calls;
    std::unique_ptr<QQuickView> m_view;
    LoginLinkHandler m_loginLinkHandler;
    QList<QUrl> m_pendingLinks;
    QList<QUrl> m_openedUrls;
    QStringList m_failures;
};

} // namespace pelto::testing
