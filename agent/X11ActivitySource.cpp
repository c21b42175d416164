#include "X11ActivitySource.h"

#include "Logger.h"
#include "RunLoop.h"
#include "appid/AppId.h"
#include "appid/DesktopEntryIndex.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace pelto::agent {

namespace {

// The window whose requests are being checked for BadWindow, and whether one failed so.
XID g_checkedWindow = 0;
bool g_checkedWindowGone = false;

// Windows vanish between an event and the request that follows it; such errors are expected and
// must not reach Xlib's default handler, which ends the process.
int ignoreXError(Display *, XErrorEvent *error) {
    if (error->error_code == BadWindow && error->resourceid == g_checkedWindow &&
        g_checkedWindow != 0) {
        g_checkedWindowGone = true;
    }
    return 0;
}

// The default handler prints a long message; the exit handler below decides what happens.
int quietIoError(Display *) {
    return 0;
}

void installGlobalErrorHandlers() {
    static const bool installed = [] {
        XSetErrorHandler(ignoreXError);
        XSetIOErrorHandler(quietIoError);
        return true;
    }();
    (void)installed;
}

std::string latin1ToUtf8(const unsigned char *data, unsigned long length) {
    std::string out;
    out.reserve(length);
    for (unsigned long i = 0; i < length; ++i) {
        const unsigned char c = data[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace

struct X11ActivitySource::Impl {
    Impl(RunLoop &loop, Logger &logger, std::string displayName)
        : loop(loop)
        , logger(logger)
        , requestedDisplay(std::move(displayName)) {}

    RunLoop &loop;
    Logger &logger;
    std::string requestedDisplay;
    Listener *listener = nullptr;

    Display *display = nullptr;
    int fd = -1;
    bool ioError = false;
    bool reportedUnreachable = false;
    bool everConnected = false;

    Window root = 0;
    Atom netActiveWindow = 0;
    Atom netClientList = 0;
    Atom netWmName = 0;
    Atom netWmPid = 0;
    Atom utf8String = 0;
    Atom gtkApplicationId = 0;

    bool hasScreenSaver = false;
    XScreenSaverInfo *screenSaverInfo = nullptr;

    // The active window and the application in front as last seen.
    Window activeWindow = 0;
    std::optional<RunningApp> currentApp;
    // The application whose focus and title changes are reported, and its watched window.
    std::optional<RunningApp> observed;
    Window watchedWindow = 0;
    // The active window is always selected for property changes, before its title is first
    // read, so a rename right after that read still arrives as an event.
    Window selectedActive = 0;

    std::unordered_map<Window, RunningApp> apps;
    appid::DesktopEntryIndex desktopEntries;

    std::string displayLabel() const {
        if (!requestedDisplay.empty()) {
            return requestedDisplay;
        }
        const char *env = std::getenv("DISPLAY");
        return env != nullptr && env[0] != '\0' ? env : "(DISPLAY unset)";
    }

    bool usable() const { return display != nullptr && !ioError; }

    static void onIoErrorExit(Display *, void *self) {
        // Returning instead of exiting leaves the connection dead but the process running. The
        // Display must not be touched again, not even by XCloseDisplay; it is abandoned.
        static_cast<Impl *>(self)->ioError = true;
    }

    bool connect() {
        installGlobalErrorHandlers();
        Display *opened =
            XOpenDisplay(requestedDisplay.empty() ? nullptr : requestedDisplay.c_str());
        if (opened == nullptr) {
            if (!reportedUnreachable) {
                logger.log("No X display reachable at " + displayLabel() +
                           " — retrying every 5 seconds");
                reportedUnreachable = true;
            }
            return false;
        }
        ioError = false;
        XSetIOErrorExitHandler(opened, &Impl::onIoErrorExit, this);
        display = opened;
        fd = ConnectionNumber(display);
        root = DefaultRootWindow(display);

        const char *names[] = {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_WM_NAME",
                               "_NET_WM_PID",        "UTF8_STRING",      "_GTK_APPLICATION_ID"};
        Atom atoms[std::size(names)] = {};
        XInternAtoms(display, const_cast<char **>(names), std::size(names), False, atoms);
        netActiveWindow = atoms[0];
        netClientList = atoms[1];
        netWmName = atoms[2];
        netWmPid = atoms[3];
        utf8String = atoms[4];
        gtkApplicationId = atoms[5];

        XSelectInput(display, root, PropertyChangeMask);
        int eventBase = 0;
        int errorBase = 0;
        hasScreenSaver = XScreenSaverQueryExtension(display, &eventBase, &errorBase) != 0;
        if (hasScreenSaver && screenSaverInfo == nullptr) {
            screenSaverInfo = XScreenSaverAllocInfo();
        }

        activeWindow = readActiveWindow();
        currentApp.reset();
        selectedActive = 0;
        if (activeWindow != 0) {
            selectActive(activeWindow);
            currentApp = appOf(activeWindow);
        }
        XFlush(display);
        if (ioError) {
            forgetLostConnection();
            return false;
        }

        loop.watch(fd, {[this] { dispatchPending(); }, [this] { dispatchPending(); }});
        if (everConnected || reportedUnreachable) {
            logger.log("Connected to X display " + std::string(DisplayString(display)));
        }
        everConnected = true;
        reportedUnreachable = false;
        return true;
    }

    void forgetLostConnection() {
        loop.unwatch(fd);
        // Xlib never closes a connection it saw fail; the descriptor is closed here so that
        // repeated server restarts do not pile up sockets. The Display itself is leaked.
        ::close(fd);
        fd = -1;
        display = nullptr;
        ioError = false;
        activeWindow = 0;
        currentApp.reset();
        watchedWindow = 0;
        selectedActive = 0;
        apps.clear();
        logger.log("Lost connection to X display " + displayLabel() +
                   " — retrying every 5 seconds");
        reportedUnreachable = true;
        // Every window of the observed application went with the server.
        if (observed) {
            const RunningApp gone = *observed;
            observed.reset();
            if (listener != nullptr) {
                listener->appDidTerminate(gone);
            }
        }
    }

    // Called before every wait and when the socket is readable. XCB reads whatever has arrived
    // while it writes out requests and keeps those events in its own queue, where poll() never
    // sees them; XPending flushes and moves them into Xlib's queue, so nothing waits for the
    // next timer.
    void dispatchPending() {
        while (usable() && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handleEvent(event);
        }
        if (display != nullptr && ioError) {
            forgetLostConnection();
        }
    }

    void handleEvent(const XEvent &event) {
        if (event.type == PropertyNotify) {
            const XPropertyEvent &property = event.xproperty;
            if (property.window == root) {
                // Each change reads the property's value as it is now, so a change with another
                // one queued right behind it (openbox writes None, then the window) can be left
                // to that one, saving a round trip.
                if (property.atom == netActiveWindow && !nextIsActiveWindowChange()) {
                    activeWindowChanged();
                } else if (property.atom == netClientList) {
                    checkApplicationsAlive(0);
                }
            } else if (property.window == watchedWindow && watchedWindow != 0) {
                // Toolkits set both names on every change; WM_NAME counts only for windows that
                // have no _NET_WM_NAME, so one change gives one report.
                if (property.atom == netWmName ||
                    (property.atom == XA_WM_NAME && !hasProperty(watchedWindow, netWmName))) {
                    titleChanged();
                }
            }
        } else if (event.type == DestroyNotify) {
            if (event.xdestroywindow.window == selectedActive) {
                selectedActive = 0;
            }
            const Window gone = event.xdestroywindow.window;
            if (gone == watchedWindow && gone != 0) {
                checkApplicationsAlive(gone);
            }
            apps.erase(gone);
        }
    }

    bool nextIsActiveWindowChange() {
        if (XEventsQueued(display, QueuedAlready) == 0) {
            return false;
        }
        XEvent next;
        XPeekEvent(display, &next);
        return next.type == PropertyNotify && next.xproperty.window == root &&
               next.xproperty.atom == netActiveWindow;
    }

    void activeWindowChanged() {
        const Window window = readActiveWindow();
        // Openbox clears the property to None before it names the new window; the None is
        // only a step in between.
        if (window == 0 || window == activeWindow) {
            return;
        }
        activeWindow = window;
        selectActive(window);
        const auto found = appOf(window);
        // A window that closed before it could be read is no activation; the window manager
        // names the next one soon.
        if (!found) {
            return;
        }
        const RunningApp &app = *found;
        if (!currentApp || currentApp->bundleId != app.bundleId) {
            currentApp = app;
            if (listener != nullptr) {
                listener->appDidActivate(app);
            }
            return;
        }
        currentApp->window = window;
        // Focus moved to another window of the observed application.
        if (observed && observed->bundleId == app.bundleId) {
            observed->window = window;
            watch(window);
            if (listener != nullptr) {
                listener->observedElementChanged(readTitle(window));
            }
        }
    }

    void titleChanged() {
        if (observed && listener != nullptr) {
            listener->observedElementChanged(readTitle(watchedWindow));
        }
    }

    // An application whose windows are all gone has quit. With a window manager the client list
    // says which windows exist; without one only the watched window is known.
    void checkApplicationsAlive(Window destroyed) {
        if (!usable() || (!observed && !currentApp)) {
            return;
        }
        const auto clients = readClientList();
        auto alive = [&](const RunningApp &app) {
            if (!clients) {
                return destroyed == 0 || app.window != destroyed;
            }
            return std::any_of(clients->begin(), clients->end(), [&](Window client) {
                if (client == destroyed) {
                    return false;
                }
                const auto other = appOf(client);
                return other && other->bundleId == app.bundleId;
            });
        };
        if (clients) {
            std::erase_if(apps, [&](const auto &entry) {
                return std::find(clients->begin(), clients->end(), entry.first) == clients->end();
            });
        }
        if (currentApp && !alive(*currentApp)) {
            currentApp.reset();
            activeWindow = 0;
        }
        if (observed && !alive(*observed)) {
            const RunningApp gone = *observed;
            unwatch();
            observed.reset();
            if (listener != nullptr) {
                listener->appDidTerminate(gone);
            }
        }
    }

    // Title changes on the active window; the observed window also reports its destruction
    // (all a source without a window manager learns about an application quitting).
    static constexpr long kActiveEvents = PropertyChangeMask;
    static constexpr long kWatchedEvents = PropertyChangeMask | StructureNotifyMask;

    void selectActive(Window window) {
        if (selectedActive != 0 && selectedActive != window && selectedActive != watchedWindow) {
            XSelectInput(display, selectedActive, NoEventMask);
        }
        selectedActive = window;
        XSelectInput(display, window, window == watchedWindow ? kWatchedEvents : kActiveEvents);
    }

    void watch(Window window) {
        if (watchedWindow != 0 && watchedWindow != window) {
            XSelectInput(display, watchedWindow,
                         watchedWindow == selectedActive ? kActiveEvents : NoEventMask);
        }
        watchedWindow = window;
        XSelectInput(display, window, kWatchedEvents);
    }

    void unwatch() {
        if (watchedWindow != 0 && usable()) {
            XSelectInput(display, watchedWindow,
                         watchedWindow == selectedActive ? kActiveEvents : NoEventMask);
        }
        watchedWindow = 0;
    }

    struct Property {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned char *data = nullptr;
        Property() = default;
        Property(const Property &) = delete;
        Property &operator=(const Property &) = delete;
        ~Property() {
            if (data != nullptr) {
                XFree(data);
            }
        }
    };

    // Reads with AnyPropertyType: tools and window managers do not agree on the declared types
    // (xprop writes _NET_ACTIVE_WINDOW as CARDINAL, old clients write titles as STRING).
    bool readProperty(Window window, Atom name, long maxLongs, Property &out) {
        if (!usable()) {
            return false;
        }
        unsigned long after = 0;
        const int status =
            XGetWindowProperty(display, window, name, 0, maxLongs, False, AnyPropertyType,
                               &out.type, &out.format, &out.count, &after, &out.data);
        return status == Success && !ioError && out.type != None;
    }

    bool hasProperty(Window window, Atom name) {
        Property property;
        return readProperty(window, name, 0, property);
    }

    Window readActiveWindow() {
        Property property;
        if (!readProperty(root, netActiveWindow, 1, property) || property.format != 32 ||
            property.count < 1) {
            return 0;
        }
        // Xlib hands 32-bit items out as longs.
        return static_cast<Window>(reinterpret_cast<unsigned long *>(property.data)[0]);
    }

    std::optional<std::vector<Window>> readClientList() {
        Property property;
        if (!readProperty(root, netClientList, 1 << 16, property) || property.format != 32) {
            return std::nullopt;
        }
        const auto *items = reinterpret_cast<unsigned long *>(property.data);
        return std::vector<Window>(items, items + property.count);
    }

    std::optional<std::string> readText(Window window, Atom name) {
        Property property;
        if (!readProperty(window, name, 1 << 16, property) || property.format != 8) {
            return std::nullopt;
        }
        if (property.type == utf8String) {
            return std::string(reinterpret_cast<const char *>(property.data), property.count);
        }
        if (property.type == XA_STRING) {
            return latin1ToUtf8(property.data, property.count);
        }
        // COMPOUND_TEXT and other encodings: let Xlib convert.
        XTextProperty text{property.data, property.type, property.format, property.count};
        char **list = nullptr;
        int listCount = 0;
        if (Xutf8TextPropertyToTextList(display, &text, &list, &listCount) < Success ||
            list == nullptr) {
            return std::nullopt;
        }
        std::string joined;
        for (int i = 0; i < listCount; ++i) {
            joined += list[i];
        }
        XFreeStringList(list);
        return joined;
    }

    std::optional<std::string> readTitle(Window window) {
        if (auto title = readText(window, netWmName)) {
            return title;
        }
        return readText(window, XA_WM_NAME);
    }

    // The application of a window; none when the window no longer exists.
    std::optional<RunningApp> appOf(Window window) {
        if (const auto it = apps.find(window); it != apps.end()) {
            return it->second;
        }
        if (desktopEntries.reloadIfChanged()) {
            apps.clear();
        }
        // Every read below is a round trip, so an error about the window arrives before the
        // reads return.
        g_checkedWindow = window;
        g_checkedWindowGone = false;
        appid::WindowIdentity identity;
        identity.gtkApplicationId = readText(window, gtkApplicationId);
        XClassHint hint{nullptr, nullptr};
        if (usable() && XGetClassHint(display, window, &hint) != 0) {
            if (hint.res_name != nullptr) {
                identity.wmClassInstance = hint.res_name;
                XFree(hint.res_name);
            }
            if (hint.res_class != nullptr) {
                identity.wmClassClass = hint.res_class;
                XFree(hint.res_class);
            }
        }
        RunningApp app;
        app.window = window;
        app.bundleId = appid::resolveApplicationId(identity, desktopEntries);
        Property pid;
        if (readProperty(window, netWmPid, 1, pid) && pid.format == 32 && pid.count >= 1) {
            app.pid = static_cast<std::int64_t>(reinterpret_cast<unsigned long *>(pid.data)[0]);
        }
        g_checkedWindow = 0;
        if (g_checkedWindowGone || ioError) {
            return std::nullopt;
        }
        apps.emplace(window, app);
        return app;
    }
};

X11ActivitySource::X11ActivitySource(RunLoop &loop, Logger &logger, std::string displayName)
    : d(std::make_unique<Impl>(loop, logger, std::move(displayName))) {
    d->connect();
}

X11ActivitySource::~X11ActivitySource() {
    if (d->display != nullptr) {
        d->loop.unwatch(d->fd);
        if (!d->ioError) {
            XCloseDisplay(d->display);
        }
    }
    if (d->screenSaverInfo != nullptr) {
        XFree(d->screenSaverInfo);
    }
}

bool X11ActivitySource::isConnected() const {
    return d->usable();
}

void X11ActivitySource::setListener(Listener *listener) {
    d->listener = listener;
}

std::optional<RunningApp> X11ActivitySource::frontmostApplication() {
    if (!d->usable()) {
        return std::nullopt;
    }
    const Window window = d->readActiveWindow();
    if (window != 0 && window != d->activeWindow) {
        d->activeWindow = window;
        d->selectActive(window);
        // A window already gone leaves the application known before.
        if (auto app = d->appOf(window)) {
            d->currentApp = std::move(app);
        }
    }
    if (d->ioError) {
        return std::nullopt;
    }
    return d->currentApp;
}

bool X11ActivitySource::isTrusted() {
    if (d->display != nullptr && d->ioError) {
        d->forgetLostConnection();
    }
    if (d->display != nullptr) {
        return true;
    }
    return d->connect();
}

std::optional<double> X11ActivitySource::secondsSinceLastInput() {
    if (!d->usable() || !d->hasScreenSaver || d->screenSaverInfo == nullptr) {
        return std::nullopt;
    }
    if (XScreenSaverQueryInfo(d->display, d->root, d->screenSaverInfo) == 0 || d->ioError) {
        return std::nullopt;
    }
    return static_cast<double>(d->screenSaverInfo->idle) / 1000.0;
}

std::optional<std::string> X11ActivitySource::focusedWindowTitle(const RunningApp &app) {
    if (!d->usable() || app.window == 0) {
        return std::nullopt;
    }
    return d->readTitle(static_cast<Window>(app.window));
}

bool X11ActivitySource::addObserver(const RunningApp &app) {
    if (!d->usable() || app.window == 0) {
        return false;
    }
    d->observed = app;
    d->watch(static_cast<Window>(app.window));
    return !d->ioError;
}

void X11ActivitySource::removeObserver() {
    d->unwatch();
    d->observed.reset();
}

} // namespace pelto::agent
