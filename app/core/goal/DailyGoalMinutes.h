#pragma once

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace pelto::platform {
class Preferences;
}

namespace pelto::goal {

// The daily deep-work goal in minutes as stored under "daily_goal_minutes" (20 when absent).
// Every write of that key, or invalidate(), announces a new value to the streak and the pages
// that watch it. UI thread.
class DailyGoalMinutes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
    Q_PROPERTY(int value READ value NOTIFY changed)
public:
    static constexpr auto kKey = "daily_goal_minutes";

    explicit DailyGoalMinutes(platform::Preferences *preferences, QObject *parent = nullptr);

    int value() const;
    void invalidate();

signals:
    void changed();

private:
    QPointer<platform::Preferences> m_preferences;
};

} // namespace pelto::goal
