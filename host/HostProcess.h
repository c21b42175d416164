#pragma once

#include "MenuBarPopover.h"
#include "OverlayPanel.h"
#include "SettingsHandler.h"
#include "TrackingHandler.h"
#include "X11Windows.h"

#include <pelto/Host.h>
#include <pelto/LocalChannel.h>

#include <QKeySequence>
#include <QObject>
#include <QQuickView>

#include <map>
#include <memory>

// The host side of the App–host contract. Owns the main view, the seven channels and what
// serves them (tracking, overlay panel, menu-bar popover, settings, sidebar shortcut, updater)
// for the whole run, and holds login-callback links until the App takes them. UI thread.
class HostProcess : public QObject, public pelto::Host {
    Q_OBJECT
public:
    static inline const QKeySequence kSidebarShortcut{Qt::CTRL | Qt::Key_Backslash};
    static inline const QKeySequence kPopoverShortcut{Qt::CTRL | Qt::SHIFT | Qt::Key_M};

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

    // Brings the main window to the front ("openDashboard", a second start).
    void showMainWindow();

    TrackingHandler &tracking() { return *m_tracking; }
    OverlayPanel &overlay() { return *m_overlay; }
    MenuBarPopover &menuBar() { return *m_menuBar; }
    SettingsHandler &settings() { return *m_settings; }

signals:
    void failed(const QString &reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> sendSidebarToggle();
    QCoro::Task<pelto::HostReply> checkForUpdates(pelto::Value arguments);
    QCoro::Task<pelto::HostReply> restartAndUpdate(pelto::Value arguments);

    std::unique_ptr<QQuickView> m_view;
    std::map<QString, std::unique_ptr<pelto::LocalChannel>> m_channels;
    X11Windows m_windows;
    std::unique_ptr<TrackingHandler> m_tracking;
    std::unique_ptr<OverlayPanel> m_overlay;
    std::unique_ptr<MenuBarPopover> m_menuBar;
    std::unique_ptr<SettingsHandler> m_settings;
    LoginLinkHandler m_loginLinkHandler;
    QList<QUrl> m_pendingLinks;
    bool m_failed = false;
};
