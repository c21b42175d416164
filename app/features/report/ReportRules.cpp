#include "features/report/ReportRules.h"

#include "core/format/DurationText.h"
#include "core/theme/OstrelTheme.h"

#include <algorithm>

namespace pelto::report {

namespace {

const theme::OstrelColorScheme &palette() {
    return theme::ostrelDarkTheme().colors;
}

QColor slot(QRgb theme::OstrelColorScheme::*member) {
    return QColor::fromRgba(palette().*member);
}

ReportSessionLine sessionLine(const ReportSession &session) {
    ReportSessionLine line;
    line.session = session;
    line.start = ReportRules::startText(session.startedAt);
    line.length = format::durationText(session.elapsedSeconds / 60);
    line.tone = session.completed() ? slot(&theme::OstrelColorScheme::accent)
                                    : slot(&theme::OstrelColorScheme::orange);
    return line;
}

QList<ReportSessionLine> newestFirst(const QList<ReportSession> &sessions) {
    QList<ReportSession> sorted = sessions;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const ReportSession &a, const ReportSession &b) { return a.startedAt > b.startedAt; });
    QList<ReportSessionLine> lines;
    lines.reserve(sorted.size());
    for (const ReportSession &session : sorted)
        lines << sessionLine(session);
    return lines;
}

QList<ReportDistractionLine>
shownDistractions(const QList<data::DistractionBreakdownEntry> &entries) {
    QList<ReportDistractionLine> lines;
    for (const data::DistractionBreakdownEntry &entry : entries) {
        if (lines.size() == ReportRules::kShownDistractions)
            break;
        if (entry.category == QLatin1String("Productivity"))
            continue;
        lines << ReportDistractionLine{entry.app, QStringLiteral("%1x").arg(entry.count),
                                       ReportRules::categoryColor(entry.category)};
    }
    return lines;
}

ReportLeakView chosenLeak(const ReportMetrics &metrics) {
    if (metrics.leaks.isEmpty())
        return {};
    const auto dominant = std::find_if(
        metrics.leaks.cbegin(), metrics.leaks.cend(),
        [&](const data::ConcentrationLeak &leak) { return leak.type == metrics.dominantLeak; });
    const data::ConcentrationLeak &leak =
        dominant != metrics.leaks.cend() ? *dominant : metrics.leaks.first();
    return ReportLeakView{leak.type, leak.evidence, leak.tip, ReportRules::leakIcon(leak.icon),
                          ReportRules::leakColor(leak.icon)};
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

ReportStreakCellView streakCellView(const StreakCell &cell) {
    using S = theme::OstrelColorScheme;
    ReportStreakCellView view;
    view.day = cell;
    view.letterTone = cell.today ? slot(&S::textPrimary) : slot(&S::textMuted);
    view.fill = cell.goalDay ? withAlpha(slot(&S::orange), 0.2)
                             : withAlpha(QColor::fromRgba(theme::ostrelDarkTheme().white), 0.04);
    view.ring = cell.goalDay ? slot(&S::orange)
                : cell.today ? slot(&S::textMuted)
                             : slot(&S::border);
    view.minutes = QStringLiteral("%1m").arg(cell.minutes);
    return view;
}

// A text in bold for the views' rich text.
QString bold(const QString &text) {
    return QStringLiteral("<b>") + text + QStringLiteral("</b>");
}

QString coloured(const QString &text, const QColor &color) {
    return QStringLiteral("<font color=\"") + color.name() + QStringLiteral("\">") + text +
           QStringLiteral("</font>");
}

} // namespace

QString ReportRules::startText(const QDateTime &start) {
    const QTime time = start.toLocalTime().time();
    const int hour = time.hour();
    return QStringLiteral("%1:%2 %3")
        .arg(hour % 12 == 0 ? 12 : hour % 12)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QColor ReportRules::categoryColor(const QString &category) {
    using S = theme::OstrelColorScheme;
    if (category == QLatin1String("Social Media"))
        return slot(&S::danger);
    if (category == QLatin1String("Messaging"))
        return slot(&S::orange);
    if (category == QLatin1String("Entertainment"))
        return QColor::fromRgba(kEntertainmentColor);
    if (category == QLatin1String("Email"))
        return slot(&S::warning);
    if (category == QLatin1String("Browsing"))
        return slot(&S::accent);
    if (category == QLatin1String("Productivity"))
        return slot(&S::success);
    return slot(&S::textMuted);
}

QString ReportRules::leakIcon(const QString &kind) {
    if (kind == QLatin1String("yawn"))
        return QStringLiteral("bedtime");
    if (kind == QLatin1String("battery"))
        return QStringLiteral("battery_alert");
    if (kind == QLatin1String("magnet"))
        return QStringLiteral("repeat");
    if (kind == QLatin1String("bell"))
        return QStringLiteral("notifications_active");
    return QStringLiteral("warning");
}

QColor ReportRules::leakColor(const QString &kind) {
    using S = theme::OstrelColorScheme;
    if (kind == QLatin1String("yawn"))
        return slot(&S::orange);
    if (kind == QLatin1String("battery"))
        return slot(&S::warning);
    if (kind == QLatin1String("magnet"))
        return slot(&S::danger);
    if (kind == QLatin1String("bell"))
        return slot(&S::accent);
    return slot(&S::textMuted);
}

QColor ReportRules::refocusColor(int rate) {
    using S = theme::OstrelColorScheme;
    if (rate >= kStrongRefocus)
        return slot(&S::accent);
    if (rate >= kFairRefocus)
        return slot(&S::textPrimary);
    return slot(&S::orange);
}

ReportView ReportRules::present(const ReportState &state) {
    using S = theme::OstrelColorScheme;
    const ReportMetrics &m = state.metrics;
    ReportView view;
    view.avgSession = QStringLiteral("%1m").arg(m.avgSessionMin);
    if (m.changePct)
        view.change = (*m.changePct < 0 ? QString() : QStringLiteral("+")) +
                      QString::number(*m.changePct) + QLatin1Char('%');
    view.split = format::hoursMinutesText(m.dayMin) + QStringLiteral(" in session  \u00b7  ") +
                 format::hoursMinutesText(m.agentOffSessionMin) + QStringLiteral(" off session");
    const bool falling = m.changePct && *m.changePct < 0;
    view.changeIcon = falling ? QStringLiteral("trending_down") : QStringLiteral("trending_up");
    view.changeTone = falling ? slot(&S::danger) : slot(&S::success);
    view.sessions = newestFirst(m.daySessions);
    view.showPatterns = !m.dangerLabel.isEmpty() || !m.distractions.isEmpty();
    view.distractions = shownDistractions(m.distractions);
    view.showLeak = !m.leaks.isEmpty() && !m.dominantLeak.isEmpty();
    view.leak = chosenLeak(m);

    const FocusMuscle &muscle = state.focusMuscle;
    view.muscleComparison = (muscle.worse ? QString() : QStringLiteral("+")) +
                            QString::number(muscle.difference) + QStringLiteral("m vs previous");
    view.muscleIcon =
        muscle.worse ? QStringLiteral("arrow_downward") : QStringLiteral("arrow_upward");
    view.muscleTone = muscle.worse ? slot(&S::danger) : slot(&S::success);
    view.levelTone = muscle.levelWarm ? slot(&S::orange) : slot(&S::accent);
    view.focusScore = QStringLiteral("%1 / 100").arg(m.focusScore);
    view.avgBlock = QStringLiteral("Avg: ") + bold(QStringLiteral("%1m").arg(m.avgBlock));
    for (const StreakCell &cell : state.streakCells)
        view.streakCells << streakCellView(cell);
    view.streakUnit = m.currentStreak == 1 ? QStringLiteral("day") : QStringLiteral("days");
    const GoalProgress &goal = state.goalProgress;
    view.goalText = bold(QStringLiteral("Goal: ")) +
                    bold(coloured(QStringLiteral("%1m today").arg(goal.goal), slot(&S::orange)));
    view.goalBarTone = goal.todayMin < goal.goal ? slot(&S::orange) : slot(&S::success);
    view.todayFocused = bold(QStringLiteral("%1m").arg(goal.todayMin)) +
                        coloured(QStringLiteral(" focused"), slot(&S::textMuted));
    view.goalToGoTone = goal.goalHit() ? slot(&S::orange) : slot(&S::textMuted);
    view.goalToGo = state.goalProgress.goalHit()
                        ? QStringLiteral("Goal hit! \U0001F525")
                        : QStringLiteral("%1m to go").arg(state.goalProgress.toGo);
    view.refocusSummary =
        state.refocus.hasDrifts
            ? QStringLiteral("%1 of %2 drifts refocused").arg(m.resisted).arg(m.urges)
            : QStringLiteral("No drifts detected");
    const RefocusRate &refocus = state.refocus;
    view.refocusTone = refocusColor(refocus.rate);
    view.refocusBack = QStringLiteral("%1 back").arg(refocus.back);
    view.refocusLost = QStringLiteral("%1 lost").arg(refocus.lost);
    view.earlyQuits = QStringLiteral("%1 quit before 5m").arg(refocus.earlyQuits);
    view.milestonesReached =
        QStringLiteral("%1 / %2").arg(state.reachedMilestones).arg(kMilestoneCount);
    return view;
}

} // namespace pelto::report
