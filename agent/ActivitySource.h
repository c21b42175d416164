#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelto::agent {

// An application as the activity source reports it.
struct RunningApp {
    // The application id; none when the window does not say (recorded as "unknown").
    std::optional<std::string> bundleId;
    // The process id the window gives, 0 when it gives none.
    std::int64_t pid = 0;
    // The source's own reference to the application's focused window.
    std::uint64_t window = 0;
};

// Where the monitor learns about the user's activity: which application is in front, the focused
// window and its title, input idleness and whether the agent may read window titles at all
// ("trusted"). The X11 implementation watches the display; a scripted one serves tests. Called
// and calling back on the agent's one thread only.
class ActivitySource {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // Another application came to the front.
        virtual void appDidActivate(const RunningApp &app) = 0;
        // The application quit (on X11: its last window went away).
        virtual void appDidTerminate(const RunningApp &app) = 0;
        // In the observed application the focused window changed or its title changed; `title`
        // is the title of that window as read now.
        virtual void observedElementChanged(const std::optional<std::string> &title) = 0;
    };

    virtual ~ActivitySource() = default;

    // Starts (a listener) or stops (nullptr) the notifications.
    virtual void setListener(Listener *listener) = 0;

    virtual std::optional<RunningApp> frontmostApplication() = 0;

    // Whether window titles may be read. Asked again by every permission poll, so a source
    // that lost its connection reconnects here.
    virtual bool isTrusted() = 0;

    // Seconds since the last keyboard or pointer input; none when nobody can tell.
    virtual std::optional<double> secondsSinceLastInput() = 0;

    // Title of the application's focused window; none when it has no title or cannot be read.
    virtual std::optional<std::string> focusedWindowTitle(const RunningApp &app) = 0;

    // Starts reporting focused-window and title changes of `app` (one application at a time);
    // false when that is not possible.
    virtual bool addObserver(const RunningApp &app) = 0;
    virtual void removeObserver() = 0;
};

} // namespace pelto::agent
