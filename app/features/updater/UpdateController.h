#pragma once

#include "features/updater/UpdateState.h"

#include <pelto/Host.h>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQmlIntegration>

namespace pelto::updater {

// Carries application updates over the host's updater channel: starts a check, learns from the
// host that an update is ready, lets the user hide the notice and asks the host to restart into
// the new version. The host downloads and installs; on Linux it has no update feed unless one
// is configured, so "updateReady" normally never comes. Installs the channel's incoming handler
// at creation and keeps it for the run; UI thread.
class UpdateController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The registry builds the update controller")
    Q_PROPERTY(pelto::updater::UpdateState state READ state NOTIFY stateChanged)
public:
    // Without a host (or without its updater channel) nothing arrives and the calls do nothing.
    explicit UpdateController(Host *host, QObject *parent = nullptr);
    ~UpdateController() override;

    const UpdateState &state() const { return m_state; }

    // Sends "checkForUpdates" and completes when the host answered; a failed call (a host
    // without a handler, an error) throws HostCallError to the caller.
    QCoro::Task<void> checkForUpdates();
    // For the settings page, which ignores a failure: logs it instead.
    Q_INVOKABLE void requestCheck();
    // Sends "restartAndUpdate" without waiting for the answer.
    Q_INVOKABLE void restartAndUpdate();
    Q_INVOKABLE void dismiss();

    // The incoming handler: "updateReady" with {"version": text}; other methods change nothing.
    QCoro::Task<HostReply> handleMethod(QString method, Value arguments);

signals:
    void stateChanged();

private:
    void publish(UpdateState next);

    HostChannel *m_channel = nullptr;
    UpdateState m_state;
};

} // namespace pelto::updater
