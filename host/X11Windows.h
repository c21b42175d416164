#pragma once

#include "appid/AppId.h"

#include <QByteArray>

#include <optional>
#include <vector>

// The host's view of the X server's top-level windows, through its own short Xlib connection per
// call (independent of the toolkit's connection, so it also answers under the offscreen
// platform). Windows can vanish between two requests; their errors are swallowed. UI thread.
class X11Windows {
public:
    struct Window {
        unsigned long id = 0;
        pelto::appid::WindowIdentity identity;
    };

    // `displayName` empty means $DISPLAY.
    explicit X11Windows(QByteArray displayName = {});

    // Whether an X server answers on the display.
    bool serverAnswers() const;

    // The managed top-level windows, bottom to top when the window manager publishes the
    // stacking order; none when no X server answers.
    std::optional<std::vector<Window>> clientWindows() const;

    // The window the window manager reports as active; none without one.
    std::optional<Window> activeWindow() const;

    // Asks the window manager to raise and focus `window` (a _NET_ACTIVE_WINDOW request, as a
    // pager would send it); whether the request was sent.
    bool activate(unsigned long window) const;

private:
    QByteArray m_displayName;
};
