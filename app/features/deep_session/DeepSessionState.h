#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelto::deep_session {

// One immutable snapshot of the user's deep-work session, published by DeepSessionController and
// read by the tracking service, the greetings, the frame and the home page. A default-built value
// is the idle state; a session's end builds a fresh one rather than copying, so no field of the
// ended session survives.
struct DeepSessionState {
    bool isActive = false;
    std::optional<QDateTime> startTime;
    int durationSeconds = 0;
    int elapsedSeconds = 0;
    int switchCount = 0;
    int phoneUnlocks = 0;
    bool autoSuppressReminders = true;
    std::optional<QString> intention;
    std::optional<QString> cloudSessionId;
    std::optional<QString> localSessionId;
    QStringList focusApps;
    int urgesTotal = 0;
    int urgesResisted = 0;

    bool operator==(const DeepSessionState &other) const = default;
};

} // namespace pelto::deep_session
