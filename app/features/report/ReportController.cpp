#include "features/report/ReportController.h"

#include "core/async/DetachedTask.h"
#include "core/goal/DailyGoalMinutes.h"
#include "core/goal/GoalMath.h"
#include "core/goal/ReportSessions.h"
#include "core/platform/Clock.h"
#include "core/platform/LocalTime.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "features/report/ReportLoader.h"
#include "features/report/ReportRules.h"

#include <chrono>

namespace pelto::report {

namespace {

QString periodLabel(QDate date, QDate today) {
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (date == today)
        return QStringLiteral("Today");
    return QStringLiteral("%1 %2").arg(date.day()).arg(QLatin1String(kMonths[date.month() - 1]));
}

} // namespace

ReportController::ReportController(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_sessions(dependencies.sessions)
    , m_goal(dependencies.goal)
    , m_bridge(dependencies.bridge)
    , m_clock(dependencies.clock ? dependencies.clock : platform::Clock::system()) {
    m_state.selectedDate = m_clock->nowLocal();
    if (m_sessions) {
        connect(m_sessions, &state::AsyncValue::changed, this,
                &ReportController::onSessionsChanged);
        if (m_sessions->hasData()) {
            m_revisionRows = m_sessions->sessions();
            ++m_revision;
        }
    }
    if (m_goal)
        connect(m_goal, &goal::DailyGoalMinutes::changed, this, &ReportController::onGoalChanged);
    m_refreshTimer = m_clock->createTimer();
    connect(m_refreshTimer.get(), &platform::Timer::timeout, this, &ReportController::refresh);
    m_refreshTimer->start(std::chrono::seconds(kRefreshSeconds), true);
    update();
}

ReportController::~ReportController() = default;

void ReportController::previousDay() {
    m_cache.reset();
    select(prev4(m_state.selectedDate));
}

void ReportController::nextDay() {
    const QDateTime now = m_clock->nowLocal();
    const QDateTime selected = m_state.selectedDate.toLocalTime();
    if (selected.date() >= now.date())
        return;
    m_cache.reset();
    QDateTime next = platform::localMoment(selected.date().addDays(1), selected.time());
    if (next > now)
        next = now;
    select(next);
}

void ReportController::pickDate(int year, int month, int day) {
    const QDate date(year, month, day);
    if (!date.isValid())
        return;
    const QDate today = m_clock->nowLocal().date();
    select((date > today ? today : date).startOfDay());
}

void ReportController::refresh() {
    m_cache.reset();
    m_pending.reset();
    update();
}

void ReportController::onSessionsChanged() {
    // The live list delivers again after every write to its table, also one that leaves the
    // rows as they were; the record is built again only for other rows.
    if (m_sessions && m_sessions->hasData() && m_sessions->sessions() != m_revisionRows) {
        m_revisionRows = m_sessions->sessions();
        ++m_revision;
    }
    update();
}

void ReportController::onGoalChanged() {
    // The goal alone keeps the record; the streak card reads the new goal at once.
    update();
}

void ReportController::select(const QDateTime &selected) {
    m_state.selectedDate = selected;
    m_pending.reset();
    update();
}

int ReportController::goalMinutes() const {
    return m_goal ? m_goal->value() : goal::GoalMath::kDefaultGoalMinutes;
}

ReportState ReportController::withNavigation(ReportState next) const {
    const QDateTime now = m_clock->nowLocal();
    const QDate today = now.date();
    const QDate selected = next.selectedDate.toLocalTime().date();
    next.isCurrentPeriod = selected == today;
    next.periodLabel = periodLabel(selected, today);
    next.currentHour = next.isCurrentPeriod ? now.time().hour() : -1;
    next.pickerInitialDate = (next.selectedDate > now ? today : selected).startOfDay();
    next.pickerLastDate = today.startOfDay();
    return next;
}

ReportState ReportController::withInsights(ReportState next) const {
    const QDate today = m_clock->nowLocal().date();
    next.goalMinutes = goalMinutes();
    next.focusMuscle = focusMuscle(next.metrics);
    next.refocus = refocusCard(next.metrics);
    next.goalProgress = goalProgress(next.metrics, next.goalMinutes, today);
    next.streakCells = streakCells(next.metrics, next.goalMinutes, today);
    next.milestones = milestones(next.metrics);
    next.reachedMilestones = reachedCount(next.milestones);
    next.view = ReportRules::present(next);
    return next;
}

void ReportController::update() {
    ReportState next = withNavigation(m_state);
    if (!m_sessions || m_sessions->hasError()) {
        next.hasError = true;
        next.errorText = QString::fromLatin1(ReportState::kLoadError);
        next.loading = false;
        next.building = false;
        publish(withInsights(next));
        return;
    }
    next.hasError = false;
    next.errorText.clear();
    if (m_sessions->isLoading()) {
        next.loading = !next.hasData;
        publish(withInsights(next));
        return;
    }
    const std::pair<QDateTime, quint64> key{next.selectedDate, m_revision};
    if (m_cache && m_cache->selected == key.first && m_cache->revision == key.second) {
        next.metrics = m_cache->record;
        next.hasData = true;
        next.loading = false;
        next.building = false;
        publish(withInsights(next));
        return;
    }
    // Until the new record comes, the last one stays on screen rather than a spinner.
    next.loading = !next.hasData;
    next.building = true;
    publish(withInsights(next));
    if (m_pending == key)
        return;
    m_pending = key;
    async::startDetached(build(++m_generation, key.first, key.second),
                         QStringLiteral("Report: building the day"));
}

QCoro::Task<void> ReportController::build(quint64 generation, QDateTime selected,
                                          quint64 revision) {
    QPointer<ReportController> self(this);
    nlohmann::ordered_json maps =
        m_sessions ? m_sessions->sessions() : nlohmann::ordered_json::array();
    const int goal = goalMinutes();
    const QDateTime now = m_clock->nowLocal();
    ReportMetrics record =
        co_await ReportLoader::load(m_bridge, std::move(maps), selected, goal, now);
    if (!self || generation != m_generation)
        co_return;
    ++m_builds;
    m_cache = Cache{selected, revision, std::move(record)};
    m_pending.reset();
    update();
}

void ReportController::publish(ReportState next) {
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

} // namespace pelto::report
