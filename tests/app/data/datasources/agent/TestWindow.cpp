// A plain X11 top-level window for end-to-end tests: test_window CLASS TITLE
// Sets WM_CLASS (instance and class both CLASS) and a UTF-8 _NET_WM_NAME, maps the window,
// prints its id in decimal on one line and stays until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CLASS TITLE\n", argv[0]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, 320, 200, 1,
                            BlackPixel(display, screen), WhitePixel(display, screen));

    std::string name = argv[1];
    XClassHint hint;
    hint.res_name = name.data();
    hint.res_class = name.data();
    XSetClassHint(display, window, &hint);

    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    XChangeProperty(display, window, netWmName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(argv[2]),
                    static_cast<int>(std::strlen(argv[2])));
    XStoreName(display, window, argv[2]);

    XMapWindow(display, window);
    XSync(display, False);
    std::printf("%lu\n", static_cast<unsigned long>(window));
    std::fflush(stdout);

    XEvent event;
    for (;;) {
        XNextEvent(display, &event);
    }
}
