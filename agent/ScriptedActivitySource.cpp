#include "ScriptedActivitySource.h"

namespace pelto::agent {

void ScriptedActivitySource::setWindowTitle(std::int64_t pid, std::optional<std::string> title) {
    m_titles[pid] = std::move(title);
}

void ScriptedActivitySource::activate(const RunningApp &app) {
    m_frontmost = app;
    if (m_listener != nullptr) {
        m_listener->appDidActivate(app);
    }
}

void ScriptedActivitySource::terminate(const RunningApp &app) {
    if (m_frontmost && m_frontmost->pid == app.pid) {
        m_frontmost.reset();
    }
    if (m_listener != nullptr) {
        m_listener->appDidTerminate(app);
    }
}

void ScriptedActivitySource::changeObservedTitle(std::optional<std::string> title) {
    if (!m_observed) {
        return;
    }
    m_titles[m_observed->pid] = title;
    if (m_listener != nullptr) {
        m_listener->observedElementChanged(title);
    }
}

std::optional<std::string> ScriptedActivitySource::focusedWindowTitle(const RunningApp &app) {
    const auto it = m_titles.find(app.pid);
    return it == m_titles.end() ? std::nullopt : it->second;
}

bool ScriptedActivitySource::addObserver(const RunningApp &app) {
    if (m_observerFails) {
        return false;
    }
    m_observed = app;
    ++m_attachCount;
    return true;
}

} // namespace pelto::agent
