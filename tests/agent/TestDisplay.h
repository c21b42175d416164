#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// A plain X client for tests: makes top-level windows with a chosen WM_CLASS and UTF-8 title and
// asks the window manager to activate them, as a pager would. It survives the server going
// away (isLost() then says so), so a test can kill the server and carry on.
class TestDisplay {
public:
    using WindowId = unsigned long;

    // Opens `name`, or $DISPLAY when empty; check isOpen().
    explicit TestDisplay(const QByteArray &name = {});
    ~TestDisplay();
    TestDisplay(const TestDisplay &) = delete;
    TestDisplay &operator=(const TestDisplay &) = delete;

    bool isOpen() const;
    bool isLost() const;

    // Waits until a window manager has claimed the screen.
    bool waitForWindowManager(int timeoutMs);

    // Maps a window and waits until the window manager manages it. No WM_CLASS when both
    // parts are absent.
    WindowId createWindow(const std::optional<QByteArray> &instance,
                          const std::optional<QByteArray> &wmClass, const QString &title);
    // Sets WM_NAME (Latin-1) and _NET_WM_NAME (UTF-8), as toolkits do.
    void setTitle(WindowId window, const QString &title);
    // Asks for the window to be activated and waits until it is the active window.
    bool activate(WindowId window);
    // Writes the root's _NET_ACTIVE_WINDOW directly, bypassing the window manager.
    void setActiveWindowProperty(WindowId window);
    void destroyWindow(WindowId window);
    WindowId activeWindow();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
