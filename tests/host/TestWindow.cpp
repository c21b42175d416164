// host_test_window INSTANCE CLASS TITLE
// A plain X11 top-level window with the given WM_CLASS and title, for tests that need windows
// of other applications. Prints its window id once mapped and lives until it is killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: host_test_window INSTANCE CLASS TITLE\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "host_test_window: no X server\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 40, 40, 320, 200, 0,
                            BlackPixel(display, screen), WhitePixel(display, screen));
    XClassHint hint;
    hint.res_name = argv[1];
    hint.res_class = argv[2];
    XSetClassHint(display, window, &hint);
    XStoreName(display, window, argv[3]);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(argv[3]),
                    static_cast<int>(std::strlen(argv[3])));
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    do {
        XNextEvent(display, &event);
    } while (event.type != MapNotify);
    std::printf("%lu\n", window);
    std::fflush(stdout);
    for (;;)
        XNextEvent(display, &event);
}
