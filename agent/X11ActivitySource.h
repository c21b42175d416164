#pragma once

#include "ActivitySource.h"

#include <memory>
#include <string>

namespace pelto::agent {

class Logger;
class RunLoop;

// The activity source of an X11 session. Follows the window manager's _NET_ACTIVE_WINDOW on the
// root window through PropertyNotify (never polling), names applications with pelto::appid,
// reads UTF-8 titles from _NET_WM_NAME (else WM_NAME) and idle time from the XScreenSaver
// extension. "Trusted" means the display answers: a display that is missing at start or goes
// away never ends the process; isTrusted() connects again. Owns its Display connection and
// watches it on the agent's run loop; everything runs on that one thread.
class X11ActivitySource final : public ActivitySource {
public:
    // Connects to `displayName`, or to $DISPLAY when it is empty.
    X11ActivitySource(RunLoop &loop, Logger &logger, std::string displayName = {});
    ~X11ActivitySource() override;
    X11ActivitySource(const X11ActivitySource &) = delete;
    X11ActivitySource &operator=(const X11ActivitySource &) = delete;

    bool isConnected() const;

    void setListener(Listener *listener) override;
    std::optional<RunningApp> frontmostApplication() override;
    bool isTrusted() override;
    std::optional<double> secondsSinceLastInput() override;
    std::optional<std::string> focusedWindowTitle(const RunningApp &app) override;
    bool addObserver(const RunningApp &app) override;
    void removeObserver() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pelto::agent
