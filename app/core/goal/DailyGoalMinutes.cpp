#include "core/goal/DailyGoalMinutes.h"

#include "core/goal/GoalMath.h"
#include "core/platform/Preferences.h"

namespace pelto::goal {

DailyGoalMinutes::DailyGoalMinutes(platform::Preferences *preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences) {
    connect(preferences, &platform::Preferences::changed, this, [this](const QString &key) {
        if (key == QLatin1String(kKey))
            emit changed();
    });
}

int DailyGoalMinutes::value() const {
    if (!m_preferences)
        return GoalMath::kDefaultGoalMinutes;
    const std::optional<qint64> stored = m_preferences->getInt(QLatin1String(kKey));
    return stored ? static_cast<int>(*stored) : GoalMath::kDefaultGoalMinutes;
}

void DailyGoalMinutes::invalidate() {
    emit changed();
}

} // namespace pelto::goal
