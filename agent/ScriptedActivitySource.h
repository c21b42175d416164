#pragma once

#include "ActivitySource.h"

#include <map>
#include <optional>
#include <string>

namespace pelto::agent {

// An activity source that a test drives step by step: it reports exactly what the test set and
// delivers a notification only when the test asks for one. Single-threaded like the agent.
class ScriptedActivitySource : public ActivitySource {
public:
    // --- driven by the test
    void setTrusted(bool trusted) { m_trusted = trusted; }
    void setIdleSeconds(std::optional<double> seconds) { m_idleSeconds = seconds; }
    // Changes the front application without a notification.
    void setFrontmost(std::optional<RunningApp> app) { m_frontmost = std::move(app); }
    // The focused-window title reported for the application with this pid.
    void setWindowTitle(std::int64_t pid, std::optional<std::string> title);
    void setObserverFails(bool fails) { m_observerFails = fails; }

    // `app` comes to the front: frontmost changes and the listener hears of it.
    void activate(const RunningApp &app);
    void terminate(const RunningApp &app);
    // The observed application's focused window or title changed to `title`; reaches the
    // listener only while an observer is attached, like a real one.
    void changeObservedTitle(std::optional<std::string> title);

    // --- read by the test
    const std::optional<RunningApp> &observedApp() const { return m_observed; }
    bool hasListener() const { return m_listener != nullptr; }
    int observerAttachCount() const { return m_attachCount; }

    // --- ActivitySource
    void setListener(Listener *listener) override { m_listener = listener; }
    std::optional<RunningApp> frontmostApplication() override { return m_frontmost; }
    bool isTrusted() override { return m_trusted; }
    std::optional<double> secondsSinceLastInput() override { return m_idleSeconds; }
    std::optional<std::string> focusedWindowTitle(const RunningApp &app) override;
    bool addObserver(const RunningApp &app) override;
    void removeObserver() override { m_observed.reset(); }

private:
    Listener *m_listener = nullptr;
    bool m_trusted = true;
    std::optional<double> m_idleSeconds = 0.0;
    std::optional<RunningApp> m_frontmost;
    std::optional<RunningApp> m_observed;
    std::map<std::int64_t, std::optional<std::string>> m_titles;
    bool m_observerFails = false;
    int m_attachCount = 0;
};

} // namespace pelto::agent
