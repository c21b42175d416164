#include "features/report/ReportInsights.h"

#include <algorithm>

namespace pelto::report {

namespace {

MilestoneData milestone(const char *emoji, const char *title, const char *subtitle, int current,
                        int target, quint32 color) {
    MilestoneData m;
    m.emoji = QString::fromUtf8(emoji);
    m.title = QString::fromUtf8(title);
    m.subtitle = QString::fromUtf8(subtitle);
    m.target = target;
    m.current = std::clamp(current, 0, target);
    m.color = color;
    return m;
}

} // namespace

double MilestoneData::progress() const {
    if (target <= 0)
        return 0;
    return std::clamp(double(current) / target, 0.0, 1.0);
}

int refocusRate(const ReportMetrics &metrics) {
    if (metrics.urges < 1)
        return 0;
    return roundHalfAway(double(metrics.resisted) / metrics.urges * 100.0);
}

FocusMuscle focusMuscle(const ReportMetrics &metrics) {
    FocusMuscle f;
    f.best = std::max(metrics.bestBlock, metrics.agentBestBlockMin);
    f.showComparison = metrics.bestBlock != metrics.prevBestBlock && metrics.prevBestBlock > 0;
    f.difference = metrics.bestBlock - metrics.prevBestBlock;
    f.worse = f.difference < 1;
    f.levelWarm = metrics.focusScore < 60;
    f.flowCycle = std::clamp(metrics.avgBlock / 90.0, 0.0, 1.0);
    return f;
}

RefocusRate refocusCard(const ReportMetrics &metrics) {
    RefocusRate r;
    r.hasDrifts = metrics.urges >= 1;
    r.rate = refocusRate(metrics);
    r.fraction = r.hasDrifts ? std::clamp(double(metrics.resisted) / metrics.urges, 0.0, 1.0) : 0;
    r.back = metrics.resisted;
    r.lost = metrics.urges - metrics.resisted;
    r.earlyQuits = metrics.earlyQuits;
    return r;
}

QList<StreakCell> streakCells(const ReportMetrics &metrics, int goalMinutes, QDate today) {
    // Sunday first, as QDate numbers Monday 1 to Sunday 7.
    static const char *const kLetters[] = {"S", "M", "T", "W", "T", "F", "S"};
    QList<StreakCell> cells;
    for (int i = 0; i < 7; ++i) {
        StreakCell cell;
        cell.date = today.addDays(-(6 - i));
        cell.letter = QString::fromLatin1(kLetters[cell.date.dayOfWeek() % 7]);
        cell.minutes = metrics.minutesByDay.value(cell.date, 0);
        cell.goalDay = cell.minutes >= goalMinutes;
        cell.today = i == 6;
        cells.append(cell);
    }
    return cells;
}

GoalProgress goalProgress(const ReportMetrics &metrics, int goalMinutes, QDate today) {
    GoalProgress g;
    g.goal = goalMinutes;
    g.todayMin = metrics.minutesByDay.value(today, 0);
    g.toGo = std::clamp(goalMinutes - g.todayMin, 0, std::max(goalMinutes, 0));
    g.progress = goalMinutes >= 1 ? std::clamp(double(g.todayMin) / goalMinutes, 0.0, 1.0) : 0.0;
    return g;
}

QList<MilestoneData> milestones(const ReportMetrics &metrics) {
    return {
        milestone("\u26E9\uFE0F", "Brenwick's Cave", "7-day streak", metrics.currentStreak, 7,
                  0xFFCC4422),
        milestone("\U0001F52C", "Quorvale", "23-min session", metrics.longestSessionMin, 23,
                  0xFF2255AA),
        milestone("\u231B", "The Full Hour", "60-min session", metrics.longestSessionMin, 60,
                  0xFFBB6622),
        milestone("\U0001F4DA", "100-Hour Scholar", "lifetime hours", metrics.lifetimeHours, 100,
                  0xFF8833BB),
        milestone("\U0001F9E0", "Urge Slayer", "80% refocus rate", refocusRate(metrics), 80,
                  0xFF228855),
        milestone("\U0001F525", "Month of Iron", "30-day streak", metrics.currentStreak, 30,
                  0xFFCC6600),
    };
}

int reachedCount(const QList<MilestoneData> &milestones) {
    return int(std::count_if(milestones.cbegin(), milestones.cend(),
                             [](const MilestoneData &m) { return m.reached(); }));
}

} // namespace pelto::report
