#pragma once

#include <pelto/Host.h>
#include <pelto/LocalChannel.h>

#include <QObject>
#include <QQuickView>

#include <map>
#include <memory>

// The host side of the App–host contract. Owns the main view and the seven channels for the
// whole run; lives on the UI thread.
class HostProcess : public QObject, public pelto::Host {
    Q_OBJECT
public:
    explicit HostProcess(QObject *parent = nullptr);
    ~HostProcess() override;

    pelto::HostChannel *channel(const QString &name) override;
    QQuickView *mainView() override { return m_view.get(); }
    void openUrl(const QUrl &url) override;
    void setLoginLinkHandler(LoginLinkHandler handler) override;
    void startFailed(const QString &reason) override;

    pelto::LocalChannel *localChannel(const QString &name);
    void deliverLoginLink(const QUrl &link);
    bool hasFailed() const { return m_failed; }

signals:
    void failed(const QString &reason);

private:
    std::unique_ptr<QQuickView> m_view;
    std::map<QString, std::unique_ptr<pelto::LocalChannel>> m_channels;
    LoginLinkHandler m_loginLinkHandler;
    QList<QUrl> m_pendingLinks;
    bool m_failed = false;
};
