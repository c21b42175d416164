#include "X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>

namespace {

int ignoreXError(Display *, XErrorEvent *) {
    return 0;
}

// One Xlib connection for the length of a request, with X errors (a window that went away)
// ignored while it is open. Xlib's error handler is process-wide, so the previous one is put
// back when the connection closes.
class Connection {
public:
    explicit Connection(const QByteArray &name)
        : m_display(XOpenDisplay(name.isEmpty() ? nullptr : name.constData())) {
        if (m_display)
            m_previousHandler = XSetErrorHandler(&ignoreXError);
    }
    ~Connection() {
        if (m_display) {
            XSync(m_display, False);
            XSetErrorHandler(m_previousHandler);
            XCloseDisplay(m_display);
        }
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    Display *display() const { return m_display; }
    explicit operator bool() const { return m_display != nullptr; }

    Atom atom(const char *name) const { return XInternAtom(m_display, name, False); }

    // A list of 32-bit values (windows, cardinals) of any type; empty when absent.
    std::vector<unsigned long> longs(::Window window, const char *property) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        std::vector<unsigned long> out;
        if (XGetWindowProperty(m_display, window, atom(property), 0, 1L << 16, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data && format == 32) {
            // Xlib hands 32-bit properties back as longs.
            const auto *values = reinterpret_cast<const unsigned long *>(data);
            out.assign(values, values + count);
        }
        if (data)
            XFree(data);
        return out;
    }

    std::optional<std::string> text(::Window window, const char *property) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        std::optional<std::string> out;
        if (XGetWindowProperty(m_display, window, atom(property), 0, 4096, False, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data && format == 8) {
            out = std::string(reinterpret_cast<const char *>(data), count);
        }
        if (data)
            XFree(data);
        return out;
    }

    X11Windows::Window describe(::Window window) const {
        X11Windows::Window out;
        out.id = window;
        out.identity.gtkApplicationId = text(window, "_GTK_APPLICATION_ID");
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(m_display, window, &hint)) {
            if (hint.res_name)
                out.identity.wmClassInstance = std::string(hint.res_name);
            if (hint.res_class)
                out.identity.wmClassClass = std::string(hint.res_class);
        }
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
        return out;
    }

private:
    Display *m_display;
    XErrorHandler m_previousHandler = nullptr;
};

} // namespace

X11Windows::X11Windows(QByteArray displayName)
    : m_displayName(std::move(displayName)) {}

bool X11Windows::serverAnswers() const {
    return static_cast<bool>(Connection(m_displayName));
}

std::optional<std::vector<X11Windows::Window>> X11Windows::clientWindows() const {
    Connection x(m_displayName);
    if (!x)
        return std::nullopt;
    const ::Window root = DefaultRootWindow(x.display());
    std::vector<unsigned long> ids = x.longs(root, "_NET_CLIENT_LIST_STACKING");
    if (ids.empty())
        ids = x.longs(root, "_NET_CLIENT_LIST");
    std::vector<Window> windows;
    windows.reserve(ids.size());
    for (unsigned long id : ids)
        windows.push_back(x.describe(id));
    return windows;
}

std::optional<X11Windows::Window> X11Windows::activeWindow() const {
    Connection x(m_displayName);
    if (!x)
        return std::nullopt;
    const std::vector<unsigned long> active =
        x.longs(DefaultRootWindow(x.display()), "_NET_ACTIVE_WINDOW");
    if (active.empty() || active.front() == None)
        return std::nullopt;
    return x.describe(active.front());
}

bool X11Windows::activate(unsigned long window) const {
    Connection x(m_displayName);
    if (!x)
        return false;
    const ::Window root = DefaultRootWindow(x.display());
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x.atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    // Source 2 (a pager acting for the user): window managers apply no focus-stealing
    // prevention to it.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    const Status sent = XSendEvent(x.display(), root, False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    return sent != 0;
}
