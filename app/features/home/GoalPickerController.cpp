#include "features/home/GoalPickerController.h"

#include "core/goal/DailyGoalMinutes.h"
#include "core/platform/Preferences.h"
#include "features/home/HomeRules.h"

namespace pelto::home {

QString GoalPickerState::label() const {
    return HomeRules::goalLabel(selected);
}

GoalPickerController::GoalPickerController(int currentGoal, platform::Preferences *preferences,
                                           QObject *parent)
    : QObject(parent)
    , m_preferences(preferences) {
    m_state.selected = currentGoal;
    m_state.wheelIndex = HomeRules::goalStartIndex(currentGoal);
}

QList<int> GoalPickerController::options() const {
    return HomeRules::goalOptions();
}

void GoalPickerController::turnTo(int index) {
    const QList<int> &options = HomeRules::goalOptions();
    if (index < 0 || index >= options.size() || index == m_state.wheelIndex)
        return;
    GoalPickerState next = m_state;
    next.wheelIndex = index;
    next.selected = options.at(index);
    publish(next);
}

QString GoalPickerController::label(int minutes) const {
    return HomeRules::goalLabel(minutes);
}

int GoalPickerController::confirm() {
    if (m_preferences)
        m_preferences->setInt(QString::fromLatin1(goal::DailyGoalMinutes::kKey), m_state.selected);
    emit confirmed(m_state.selected);
    return m_state.selected;
}

void GoalPickerController::publish(GoalPickerState next) {
    if (next == m_state)
        return;
    m_state = next;
    emit stateChanged();
}

} // namespace pelto::home
