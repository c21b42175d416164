#include "TestDisplay.h"

#include <QElapsedTimer>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

int ignoreError(Display *, XErrorEvent *) {
    return 0;
}
int quietIoError(Display *) {
    return 0;
}

template <typename Predicate> bool waitUntil(Predicate predicate, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

} // namespace

struct TestDisplay::Impl {
    Display *display = nullptr;
    bool lost = false;
    Window root = 0;
    Atom netActiveWindow = 0;
    Atom netClientList = 0;
    Atom netWmName = 0;
    Atom netSupportingWmCheck = 0;
    Atom utf8String = 0;

    static void onIoErrorExit(Display *, void *self) { static_cast<Impl *>(self)->lost = true; }

    bool usable() const { return display != nullptr && !lost; }

    std::optional<std::vector<unsigned long>> readLongs(Window window, Atom property) {
        if (!usable()) {
            return std::nullopt;
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success ||
            lost || type == None || format != 32) {
            if (data != nullptr) {
                XFree(data);
            }
            return std::nullopt;
        }
        const auto *items = reinterpret_cast<unsigned long *>(data);
        std::vector<unsigned long> out(items, items + count);
        XFree(data);
        return out;
    }
};

TestDisplay::TestDisplay(const QByteArray &name)
    : d(std::make_unique<Impl>()) {
    XSetErrorHandler(ignoreError);
    XSetIOErrorHandler(quietIoError);
    d->display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (d->display == nullptr) {
        return;
    }
    XSetIOErrorExitHandler(d->display, &Impl::onIoErrorExit, d.get());
    d->root = DefaultRootWindow(d->display);
    d->netActiveWindow = XInternAtom(d->display, "_NET_ACTIVE_WINDOW", False);
    d->netClientList = XInternAtom(d->display, "_NET_CLIENT_LIST", False);
    d->netWmName = XInternAtom(d->display, "_NET_WM_NAME", False);
    d->netSupportingWmCheck = XInternAtom(d->display, "_NET_SUPPORTING_WM_CHECK", False);
    d->utf8String = XInternAtom(d->display, "UTF8_STRING", False);
}

TestDisplay::~TestDisplay() {
    // A connection that saw the server die is abandoned, never closed.
    if (d->display != nullptr && !d->lost) {
        XCloseDisplay(d->display);
    }
}

bool TestDisplay::isOpen() const {
    return d->usable();
}

bool TestDisplay::isLost() const {
    return d->lost;
}

bool TestDisplay::waitForWindowManager(int timeoutMs) {
    return waitUntil(
        [&] {
            const auto check = d->readLongs(d->root, d->netSupportingWmCheck);
            return check && !check->empty();
        },
        timeoutMs);
}

TestDisplay::WindowId TestDisplay::createWindow(const std::optional<QByteArray> &instance,
                                                const std::optional<QByteArray> &wmClass,
                                                const QString &title) {
    if (!d->usable()) {
        return 0;
    }
    const Window window =
        XCreateSimpleWindow(d->display, d->root, 10, 10, 200, 120, 0, 0, WhitePixel(d->display, 0));
    if (instance || wmClass) {
        QByteArray name = instance.value_or(QByteArray());
        QByteArray className = wmClass.value_or(QByteArray());
        XClassHint hint{name.data(), className.data()};
        XSetClassHint(d->display, window, &hint);
    }
    setTitle(window, title);
    // Managed once it is in the client list; the window manager then also focuses it. A window
    // mapped while the window manager was still starting can be missed; mapping it again asks
    // anew.
    bool managed = false;
    for (int attempt = 0; attempt < 5 && !managed; ++attempt) {
        XUnmapWindow(d->display, window);
        XMapWindow(d->display, window);
        XSync(d->display, False);
        managed = waitUntil(
            [&] {
                const auto clients = d->readLongs(d->root, d->netClientList);
                return clients &&
                       std::find(clients->begin(), clients->end(), window) != clients->end();
            },
            2000);
    }
    if (managed) {
        waitUntil([&] { return activeWindow() == window; }, 2000);
    }
    return window;
}

void TestDisplay::setTitle(WindowId window, const QString &title) {
    if (!d->usable()) {
        return;
    }
    const QByteArray latin1 = title.toLatin1();
    XChangeProperty(d->display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(latin1.constData()), latin1.size());
    const QByteArray utf8 = title.toUtf8();
    XChangeProperty(d->display, window, d->netWmName, d->utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(utf8.constData()), utf8.size());
    XSync(d->display, False);
}

bool TestDisplay::activate(WindowId window) {
    if (!d->usable()) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = d->netActiveWindow;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager: the window manager obeys without second thoughts
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d->display, d->root, False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(d->display, False);
    return waitUntil([&] { return activeWindow() == window; }, 5000);
}

void TestDisplay::setActiveWindowProperty(WindowId window) {
    if (!d->usable()) {
        return;
    }
    const unsigned long value = window;
    XChangeProperty(d->display, d->root, d->netActiveWindow, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&value), 1);
    XSync(d->display, False);
}

void TestDisplay::destroyWindow(WindowId window) {
    if (d->usable()) {
        XDestroyWindow(d->display, window);
        XSync(d->display, False);
    }
}

TestDisplay::WindowId TestDisplay::activeWindow() {
    const auto active = d->readLongs(d->root, d->netActiveWindow);
    return active && !active->empty() ? active->front() : 0;
}
