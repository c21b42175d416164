#include "core/platform/WindowPresence.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace pelto::platform {

namespace {

bool shownFor(QWindow::Visibility visibility) {
    return visibility != QWindow::Hidden && visibility != QWindow::Minimized;
}

} // namespace

WindowPresence::WindowPresence(QObject *parent)
    : QObject(parent) {}

WindowPresence::~WindowPresence() {
    stopWatchingX11();
}

void WindowPresence::setWindow(QWindow *window) {
    if (window == m_window)
        return;
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    stopWatchingX11();
    m_window = window;
    if (window) {
        connect(window, &QWindow::visibilityChanged, this, &WindowPresence::followVisibility);
        watchX11Visibility();
    }
    update(window ? shownFor(window->visibility()) : true, false, m_away);
    emit windowChanged();
}

void WindowPresence::setAway(bool away) {
    if (away == m_away)
        return;
    update(m_shown, m_covered, away);
    emit awayChanged();
}

void WindowPresence::stopWatchingX11() {
    if (m_x11Window && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    m_x11Window = 0;
}

void WindowPresence::setCovered(bool covered) {
    update(m_shown, covered, m_away);
}

void WindowPresence::followVisibility(QWindow::Visibility visibility) {
    const bool shown = shownFor(visibility);
    // A window mapped again is drawn anew; the server tells whether it is covered after that.
    update(shown, shown ? false : m_covered, m_away);
}

void WindowPresence::update(bool shown, bool covered, bool away) {
    const bool wasSeen = seen();
    m_shown = shown;
    m_covered = covered;
    m_away = away;
    if (seen() != wasSeen)
        emit seenChanged();
}

void WindowPresence::watchX11Visibility() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    // The server reports a window fully covered (another window, a screen locker) only to a
    // client that asked for visibility changes; add them to what the toolkit asked for.
    m_x11Window = quint32(m_window->winId());
    const xcb_get_window_attributes_cookie_t cookie =
        xcb_get_window_attributes(connection, m_x11Window);
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(connection, cookie, nullptr);
    if (!reply) {
        m_x11Window = 0;
        return;
    }
    const quint32 mask = reply->your_event_mask;
    std::free(reply);
    if (!(mask & XCB_EVENT_MASK_VISIBILITY_CHANGE)) {
        const quint32 wanted = mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
        xcb_change_window_attributes(connection, m_x11Window, XCB_CW_EVENT_MASK, &wanted);
        xcb_flush(connection);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool WindowPresence::nativeEventFilter(const QByteArray &eventType, void *message,
                                       qintptr *result) {
    Q_UNUSED(result);
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto *visibility = static_cast<const xcb_visibility_notify_event_t *>(message);
    if (visibility->window == m_x11Window)
        setCovered(visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
    // The toolkit sees the event too.
    return false;
}

} // namespace pelto::platform
