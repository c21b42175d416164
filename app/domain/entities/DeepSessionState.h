#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

#include <optional>

namespace pelto::domain {

// One immutable snapshot of the user's deep-work session, published by DeepSessionController and
// read by the tracking service, the greetings, the frame and the home page. A default-built value
// is the idle state; a session's end builds a fresh one rather than copying, so no field of the
// ended session survives.
struct DeepSessionState {
    Q_GADGET
    QML_VALUE_TYPE(deepSessionState)
    Q_PROPERTY(bool isActive MEMBER isActive)
    Q_PROPERTY(QDateTime startTime READ startTimeValue)
    Q_PROPERTY(int durationSeconds MEMBER durationSeconds)
    Q_PROPERTY(int elapsedSeconds MEMBER elapsedSeconds)
    Q_PROPERTY(int remainingSeconds READ remainingSeconds)
    Q_PROPERTY(double progress READ progress)
    Q_PROPERTY(int switchCount MEMBER switchCount)
    Q_PROPERTY(int phoneUnlocks MEMBER phoneUnlocks)
    Q_PROPERTY(bool autoSuppressReminders MEMBER autoSuppressReminders)
    Q_PROPERTY(bool hasIntention READ hasIntention)
    Q_PROPERTY(QString intention READ intentionText)
    Q_PROPERTY(QStringList focusApps MEMBER focusApps)
    Q_PROPERTY(int urgesTotal MEMBER urgesTotal)
    Q_PROPERTY(int urgesResisted MEMBER urgesResisted)
public:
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

    // For QML, where an absent start reads as an invalid date and an absent intention as empty.
    QDateTime startTimeValue() const { return startTime.value_or(QDateTime()); }
    bool hasIntention() const { return intention.has_value(); }
    QString intentionText() const { return intention.value_or(QString()); }
    int remainingSeconds() const { return durationSeconds - elapsedSeconds; }
    // Share of the planned length done, 0..1; 0 without a planned length.
    double progress() const {
        return durationSeconds < 1 ? 0.0 : double(elapsedSeconds) / double(durationSeconds);
    }
};

} // namespace pelto::domain

Q_DECLARE_METATYPE(pelto::domain::DeepSessionState)
