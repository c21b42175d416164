#include "core/goal/AdaptiveGoalUpdater.h"

#include "core/database/daos/DeepSessionDao.h"
#include "core/goal/DailyGoalMinutes.h"
#include "core/goal/GoalMath.h"
#include "core/platform/Clock.h"
#include "core/platform/Preferences.h"

namespace pelto::goal {

AdaptiveGoalUpdater::AdaptiveGoalUpdater(platform::Preferences *preferences,
                                         db::DeepSessionDao *dao, DailyGoalMinutes *goal,
                                         platform::Clock *clock, QObject *parent)
    : state::AsyncValue(parent)
    , m_preferences(preferences)
    , m_dao(dao)
    , m_goal(goal)
    , m_clock(clock) {}

QCoro::Task<void> AdaptiveGoalUpdater::run() {
    if (m_started)
        co_return;
    m_started = true;
    QPointer<AdaptiveGoalUpdater> self(this);
    QString failure;
    try {
        co_await adjust();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (failure.isNull())
        setData();
    else
        setError(failure);
    emit finished();
}

QCoro::Task<void> AdaptiveGoalUpdater::adjust() {
    QPointer<AdaptiveGoalUpdater> self(this);
    const QDateTime now = m_clock->nowLocal();
    const std::optional<QString> last = m_preferences->getString(QLatin1String(kLastAdjustedKey));
    if (!GoalMath::adjustmentDue(last, now))
        co_return;

    const std::vector<db::DeepSessionRecord> rows = co_await m_dao->getAll();
    if (!self || !m_preferences)
        co_return;
    const qint64 goal = m_preferences->getInt(QLatin1String(DailyGoalMinutes::kKey))
                            .value_or(GoalMath::kDefaultGoalMinutes);
    const std::optional<int> next = GoalMath::adaptedGoal(rows, now.date(), goal);
    if (!next) {
        m_preferences->setString(QLatin1String(kLastAdjustedKey), GoalMath::formatAdjustedAt(now));
        co_return;
    }
    m_preferences->setInt(QLatin1String(DailyGoalMinutes::kKey), *next);
    m_preferences->setString(QLatin1String(kLastAdjustedKey), GoalMath::formatAdjustedAt(now));
    if (m_goal)
        m_goal->invalidate();
}

} // namespace pelto::goal
