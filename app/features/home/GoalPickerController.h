#pragma once

#include "features/home/GoalPickerState.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace pelto::platform {
class Preferences;
}

namespace pelto::home {

// The daily-goal picker dialog: starts at the current goal, with the wheel on that goal's item
// or on the first item when the goal is none of the options (a goal the weekly adjustment set,
// such as 23). Only turning the wheel to another item changes the selection, so the wheel
// reporting the item it was placed on keeps such a goal. Lives as long as the dialog; UI thread.
class GoalPickerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home page opens the goal picker")
    Q_PROPERTY(pelto::home::GoalPickerState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QList<int> options READ options CONSTANT)
public:
    // "Set Goal" stores the choice under "daily_goal_minutes" in `preferences` (when given),
    // which announces the new goal to every reader of it.
    explicit GoalPickerController(int currentGoal, platform::Preferences *preferences = nullptr,
                                  QObject *parent = nullptr);

    const GoalPickerState &state() const { return m_state; }
    QList<int> options() const;

    // The wheel now stands at `index`.
    Q_INVOKABLE void turnTo(int index);
    Q_INVOKABLE QString label(int minutes) const;
    // "Set Goal": stores the minutes and gives them back.
    Q_INVOKABLE int confirm();

signals:
    void stateChanged();
    void confirmed(int minutes);

private:
    void publish(GoalPickerState next);

    QPointer<platform::Preferences> m_preferences;
    GoalPickerState m_state;
};

} // namespace pelto::home
