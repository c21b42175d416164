#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQmlIntegration>

namespace pelto::platform {

// Whether anyone can see a window: it is shown (not closed to the tray), not minimised, not
// fully covered by other windows (a screen locker's included; X11 only), and the user is not
// `away` (the registry's `userAway`, from the agent's idle events). The wallpaper pauses and
// animations stand still while `seen` is false, so that the App draws nothing nobody sees. A
// view declares one for its own window. UI thread.
class WindowPresence : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
    QML_ELEMENT
    // Without a window only `away` counts.
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool away READ away WRITE setAway NOTIFY awayChanged)
    Q_PROPERTY(bool seen READ seen NOTIFY seenChanged)
public:
    explicit WindowPresence(QObject *parent = nullptr);
    ~WindowPresence() override;

    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);

    bool seen() const { return m_shown && !m_covered && !m_away; }
    bool shown() const { return m_shown; }
    bool covered() const { return m_covered; }
    bool away() const { return m_away; }

    void setAway(bool away);
    // Normally learnt from the X server's visibility events.
    void setCovered(bool covered);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void windowChanged();
    void awayChanged();
    void seenChanged();

private:
    void update(bool shown, bool covered, bool away);
    void followVisibility(QWindow::Visibility visibility);
    void watchX11Visibility();
    void stopWatchingX11();

    QPointer<QWindow> m_window;
    quint32 m_x11Window = 0;
    bool m_shown = true;
    bool m_covered = false;
    bool m_away = false;
};

} // namespace pelto::platform
