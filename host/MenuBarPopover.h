#pragma once

#include <pelto/LocalChannel.h>

#include <QObject>
#include <QPointer>
#include <QQuickView>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

// Serves com.ostrel/menubar and feeds com.ostrel/menubar_events: keeps the App's latest popover
// and session values, shows them in a small popover, and passes its actions to the App's event
// stream, acting itself on "openDashboard" and "quit". The popover opens from a tray icon where
// the desktop has a tray, else it is a small frameless window of its own at the top right of
// the screen (see HostProcess for the shortcut). Owns the tray icon and the popover's window; UI
// thread.
class MenuBarPopover : public QObject {
    Q_OBJECT
public:
    MenuBarPopover(pelto::LocalChannel *menubar, pelto::LocalChannel *events,
                   QObject *parent = nullptr);
    ~MenuBarPopover() override;

    void setOpenDashboardHandler(std::function<void()> handler);
    void setQuitHandler(std::function<void()> handler);
    // The main window the popover belongs to where it is a window of its own: it stays above it
    // and does not keep the run alive once the main window is closed.
    void setMainWindow(QWindow *window) { m_mainWindow = window; }

    bool hasTray() const { return m_tray != nullptr; }
    // Opens the popover (near the tray icon when there is one), or closes it when open.
    void togglePopover();
    void showPopover();
    // The popover's window once it was first shown; for tests.
    QQuickView *window() const { return m_view.get(); }

protected:
    // Escape closes the popover where it is a window of its own.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onAction(const QString &action);

private:
    QCoro::Task<pelto::HostReply> updatePopover(pelto::Value arguments);
    QCoro::Task<pelto::HostReply> updateSession(pelto::Value arguments);
    void ensureView();
    void applyValues();
    // With PELTO_TEST_HOOKS set, end-to-end tests read the session time the open popover shows
    // from standard output: "pelto-test: popover time 4:58 left" at each change ("none" without
    // a session).
    void traceShownTime();

    pelto::LocalChannel *m_menubar;
    pelto::LocalChannel *m_events;
    std::function<void()> m_openDashboard;
    std::function<void()> m_quit;
    QPointer<QWindow> m_mainWindow;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QQuickView> m_view;
    QVariantMap m_values;
    bool m_traceShownTime = false;
    QString m_tracedTime;
};
