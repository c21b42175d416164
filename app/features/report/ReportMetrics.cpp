#include "features/report/ReportMetrics.h"

#include "core/platform/IsoDateTime.h"
#include "core/platform/LocalTime.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace pelto::report {

namespace {

constexpr int kDaySlots = 24 * 60;
constexpr int kEarlyQuitSeconds = 300;

int intOf(const nlohmann::ordered_json &map, const char *key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return 0;
    // A value beyond 32 bits keeps its sign and lands on the nearest end, rather than wrapping
    // into a figure of the other sign.
    if (it->is_number_unsigned())
        return int(std::min<quint64>(it->get<quint64>(), quint64(INT_MAX)));
    if (it->is_number_integer())
        return int(std::clamp<qint64>(it->get<qint64>(), INT_MIN, INT_MAX));
    const double value = it->get<double>();
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

std::optional<QString> textOf(const nlohmann::ordered_json &map, const char *key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool kept(const ReportSession &s) {
    if (s.completed())
        return true;
    return s.elapsedSeconds >= 60 && s.status != QLatin1String("unknown");
}

int minutes(const ReportSession &s) {
    return s.elapsedSeconds / 60;
}

// The largest block of the completed sessions that ran, and the truncated mean of their blocks.
struct Blocks {
    int best = 0;
    int mean = 0;
};

Blocks blocks(const QList<ReportSession> &sessions) {
    Blocks out;
    int sum = 0;
    int count = 0;
    for (const ReportSession &s : sessions) {
        if (!s.completed() || s.elapsedSeconds <= 0)
            continue;
        const int block = blockMin(s);
        out.best = std::max(out.best, block);
        sum += block;
        ++count;
    }
    out.mean = count > 0 ? sum / count : 0;
    return out;
}

QString levelOf(int score) {
    if (score >= 80)
        return QStringLiteral("Flow");
    if (score >= 60)
        return QStringLiteral("Strong");
    if (score >= 40)
        return QStringLiteral("Building");
    return QStringLiteral("Scattered");
}

} // namespace

int roundHalfAway(double value) {
    return static_cast<int>(std::round(value));
}

std::optional<ReportSession> p4(const nlohmann::ordered_json &map) {
    if (!map.is_object())
        return std::nullopt;
    const QString startedAt = textOf(map, "started_at").value_or(QString());
    const std::optional<QDateTime> start = platform::parseIsoDateTime(startedAt);
    if (!start)
        return std::nullopt;
    ReportSession s;
    s.startedAt = *start;
    s.elapsedSeconds = intOf(map, "elapsed_seconds");
    s.durationSeconds = intOf(map, "duration_seconds");
    s.status = textOf(map, "status").value_or(QStringLiteral("unknown"));
    s.switchCount = intOf(map, "switch_count");
    s.intention = textOf(map, "intention");
    return s;
}

QList<ReportSession> f4(const QList<ReportSession> &sessions, const QDateTime &day) {
    const QDate date = day.toLocalTime().date();
    QList<ReportSession> out;
    for (const ReportSession &s : sessions) {
        if (s.startedAt.date() == date)
            out.append(s);
    }
    return out;
}

QDateTime prev4(const QDateTime &day) {
    const QDateTime local = day.toLocalTime();
    return platform::localMoment(local.date().addDays(-1), local.time());
}

int cg4(int dayMinutes, int prevMinutes) {
    if (prevMinutes == 0)
        return dayMinutes == 0 ? 0 : 100;
    const double change = double(dayMinutes - prevMinutes) / prevMinutes * 100.0;
    return std::clamp(roundHalfAway(change), -999, 999);
}

QString hourName(int hour) {
    const int h = ((hour % 24) + 24) % 24;
    if (h == 0)
        return QStringLiteral("12 AM");
    if (h < 12)
        return QStringLiteral("%1 AM").arg(h);
    if (h == 12)
        return QStringLiteral("12 PM");
    return QStringLiteral("%1 PM").arg(h - 12);
}

QString hw4(int hour) {
    return hourName(hour) + QStringLiteral("\u2013") + hourName(hour + 2);
}

int blockMin(const ReportSession &session) {
    const int parts = (session.switchCount + 1) * 60;
    return parts > 0 ? session.elapsedSeconds / parts : 0;
}

int goalStreak(const QMap<QDate, int> &minutesByDay, int goalMinutes, QDate today) {
    QList<QDate> goalDates;
    for (auto it = minutesByDay.cbegin(); it != minutesByDay.cend(); ++it) {
        if (it.value() >= goalMinutes)
            goalDates.append(it.key());
    }
    if (goalDates.isEmpty())
        return 0;
    std::sort(goalDates.begin(), goalDates.end(), std::greater<>());
    if (goalDates.front() != today && goalDates.front() != today.addDays(-1))
        return 0;
    int streak = 1;
    for (qsizetype i = 1; i < goalDates.size(); ++i) {
        if (goalDates[i] != goalDates[i - 1].addDays(-1))
            break;
        ++streak;
    }
    return streak;
}

QList<HourData> buildHourData(const QList<ReportSession> &daySessions) {
    std::array<quint8, kDaySlots> marks{};
    std::array<int, 24> switches{};
    for (const ReportSession &s : daySessions) {
        const QTime at = s.startedAt.time();
        const int start = at.hour() * 60 + at.minute();
        const int end = std::min(start + std::max(0, minutes(s)), kDaySlots);
        const quint8 mark = s.completed() && s.switchCount < 3 ? 2 : 1;
        for (int slot = start; slot < end; ++slot)
            marks[size_t(slot)] = std::max(marks[size_t(slot)], mark);
        switches[size_t(at.hour())] += s.switchCount;
    }
    QList<HourData> hours(24);
    for (int h = 0; h < 24; ++h) {
        HourData &hour = hours[h];
        for (int slot = h * 60; slot < (h + 1) * 60; ++slot) {
            if (marks[size_t(slot)] == 2)
                ++hour.focusMin;
            else if (marks[size_t(slot)] == 1)
                ++hour.fragmentedMin;
        }
        hour.switches = switches[size_t(h)];
    }
    return hours;
}

ReportMetrics build4(const nlohmann::ordered_json &sessionMaps, const QDateTime &selected,
                     int goalMinutes, const QDateTime &now) {
    QList<ReportSession> all;
    if (sessionMaps.is_array()) {
        all.reserve(qsizetype(sessionMaps.size()));
        for (const nlohmann::ordered_json &map : sessionMaps) {
            std::optional<ReportSession> s = p4(map);
            if (s && kept(*s))
                all.append(std::move(*s));
        }
    }
    if (all.isEmpty())
        return ReportMetrics::empty();
    // Same-instant sessions keep the list's order, so equal inputs give equal records.
    std::stable_sort(all.begin(), all.end(), [](const ReportSession &a, const ReportSession &b) {
        return a.startedAt < b.startedAt;
    });

    ReportMetrics m;
    const QDate today = now.toLocalTime().date();

    int lifetimeMinutes = 0;
    int longestSeconds = 0;
    for (const ReportSession &s : all) {
        lifetimeMinutes += minutes(s);
        m.minutesByDay[s.startedAt.date()] += minutes(s);
        if (s.completed())
            longestSeconds = std::max(longestSeconds, s.elapsedSeconds);
    }
    m.lifetimeHours = lifetimeMinutes / 60;
    m.sessionCount = int(all.size());
    m.longestSessionMin = longestSeconds / 60;
    m.currentStreak = goalStreak(m.minutesByDay, goalMinutes, today);

    const QList<ReportSession> day = f4(all, selected);
    const QList<ReportSession> prev = f4(all, prev4(selected));
    for (const ReportSession &s : day)
        m.dayMin += minutes(s);
    for (const ReportSession &s : prev)
        m.prevMin += minutes(s);
    if (!prev.isEmpty())
        m.changePct = cg4(m.dayMin, m.prevMin);

    int completed = 0;
    int completedMinutes = 0;
    int completedRan = 0;
    double efficiencySum = 0;
    int efficiencyCount = 0;
    for (const ReportSession &s : day) {
        if (s.finished())
            ++m.finishedCount;
        if (s.completed()) {
            ++completed;
            if (s.elapsedSeconds > 0) {
                completedMinutes += minutes(s);
                ++completedRan;
            }
            if (s.durationSeconds > 0) {
                const double ratio = double(s.elapsedSeconds) / s.durationSeconds * 100.0;
                efficiencySum += std::clamp(ratio, 0.0, 100.0);
                ++efficiencyCount;
            }
            if (s.switchCount > 0)
                ++m.resisted;
        }
        if (s.finished() && s.switchCount > 0)
            ++m.urges;
        if (s.cancelled() && s.elapsedSeconds < kEarlyQuitSeconds)
            ++m.earlyQuits;
        m.totalSwitches += s.switchCount;
    }
    m.avgSessionMin = completedRan > 0 ? completedMinutes / completedRan : 0;
    m.efficiencyPct = efficiencyCount > 0 ? roundHalfAway(efficiencySum / efficiencyCount) : 0;
    m.completionPct =
        m.finishedCount > 0 ? roundHalfAway(double(completed) / m.finishedCount * 100.0) : 0;
    m.avgSwitches = m.finishedCount >= 1 ? m.totalSwitches / m.finishedCount : 0;

    const Blocks dayBlocks = blocks(day);
    m.bestBlock = dayBlocks.best;
    m.avgBlock = dayBlocks.mean;
    m.prevBestBlock = blocks(prev).best;

    std::array<int, 25> counters{};
    for (const ReportSession &s : all) {
        if (s.cancelled() || (s.completed() && s.switchCount > 2))
            ++counters[size_t(s.startedAt.time().hour())];
    }
    int best = 0;
    int window = 9;
    for (int h = 0; h < 24; ++h) {
        const int c = counters[size_t(h)] + counters[size_t(h + 1)];
        if (c > best) {
            best = c;
            window = h;
        }
    }
    m.dangerCount = best;
    m.dangerLabel = best < 1 ? QString() : hw4(window);

    const double refocus =
        m.urges < 1 ? 100.0 : double(roundHalfAway(double(m.resisted) / m.urges * 100.0));
    const double block = std::min(m.avgBlock / 45.0 * 100.0, 100.0);
    m.focusScore = std::clamp(roundHalfAway(0.3 * m.completionPct + 0.3 * refocus + 0.25 * block +
                                            0.15 * m.efficiencyPct),
                              0, 100);
    m.level = levelOf(m.focusScore);

    m.hours = buildHourData(day);
    m.daySessions = day;
    return m;
}

ReportMetrics ReportMetrics::copyWithAgent(int bestBlockMin, int focusMin,
                                           QList<data::DistractionBreakdownEntry> distractionList,
                                           QList<data::ConcentrationLeak> leakList,
                                           QString dominant) const {
    ReportMetrics copy = *this;
    copy.agentBestBlockMin = bestBlockMin;
    copy.agentFocusMin = focusMin;
    copy.distractions = std::move(distractionList);
    copy.leaks = std::move(leakList);
    copy.dominantLeak = std::move(dominant);
    return copy;
}

int trackedFromHour(const std::optional<QDateTime> &firstRecord, QDate day) {
    if (!firstRecord || !firstRecord->isValid())
        return 24;
    const QDateTime local = firstRecord->toLocalTime();
    if (local.date() < day)
        return 0;
    if (local.date() > day)
        return 24;
    return local.time().hour();
}

ReportMetrics mergeAgent(const ReportMetrics &metrics, const AgentDayAnalyses &agent) {
    ReportMetrics merged =
        metrics.copyWithAgent(agent.bestBlockMin, 0, agent.distractions, agent.diagnosis.leaks,
                              agent.diagnosis.dominantLeak);
    merged.trackedFromHour = agent.trackedFromHour;
    int focus = 0;
    int offSession = 0;
    for (int h = 0; h < 24 && h < agent.hours.size(); ++h) {
        const data::HourlyFocusRow &row = agent.hours[h];
        HourData &hour = merged.hours[h];
        focus += row.productive;
        if (hour.focusMin + hour.fragmentedMin < 1) {
            hour.focusMin = row.productive;
            hour.fragmentedMin = row.distracted;
            hour.switches = row.switches;
            offSession += row.productive;
        }
        hour.activeMin = row.active;
    }
    merged.agentFocusMin = focus;
    merged.agentOffSessionMin = offSession;
    return merged;
}

} // namespace pelto::report
