#pragma once

#include <pelto/Host.h>

#include <QCoro/QCoroTask>
#include <QObject>

namespace pelto::data {

// The host's overlay channel (com.ostrel/overlay), both ways: shows the on-screen overlay and
// publishes the user's answers to it. Creating it installs the channel's incoming handler, so
// answers sent before it exists are lost. One per run; UI thread.
class OverlayPlatform : public QObject {
    Q_OBJECT
public:
    explicit OverlayPlatform(Host *host, QObject *parent = nullptr);
    ~OverlayPlatform() override;

    // Shows the overlay at the top right and completes once the host answered. A failed call
    // (an error or no handler) throws HostCallError to the caller.
    QCoro::Task<void> showOverlay(QString avatarState, int durationSeconds, QString message,
                                  bool showButtons = false, QString buttonMode = {});

signals:
    // One answer text ("snooze", "refocus", "start_session", ...) per "nudgeResponse" call, to
    // every listener connected at that moment.
    void nudgeResponses(const QString &response);

private:
    QCoro::Task<HostReply> handleIncoming(QString method, Value arguments);

    HostChannel *m_channel;
};

} // namespace pelto::data
