#include "core/goal/GoalMath.h"

#include <algorithm>

namespace pelto::goal {

namespace {

constexpr qint64 kMinCountingSeconds = 60;
constexpr qint64 kWeekSeconds = 7 * 24 * 60 * 60;

bool counts(const db::DeepSessionRecord &row) {
    return (row.status == QLatin1String("completed") || row.status == QLatin1String("cancelled")) &&
           row.elapsedSeconds >= kMinCountingSeconds;
}

std::string utf8(const QString &text) {
    return text.toStdString();
}

} // namespace

QMap<QDate, qint64> GoalMath::minutesPerDay(const std::vector<db::DeepSessionRecord> &rows) {
    QMap<QDate, qint64> perDay;
    for (const db::DeepSessionRecord &row : rows) {
        if (!counts(row))
            continue;
        perDay[row.startedAt.toLocalTime().date()] += row.elapsedSeconds / 60;
    }
    return perDay;
}

int GoalMath::streak(const std::vector<db::DeepSessionRecord> &rows, QDate today,
                     qint64 goalMinutes) {
    const QMap<QDate, qint64> perDay = minutesPerDay(rows);
    std::vector<QDate> goalDays;
    for (auto it = perDay.cbegin(); it != perDay.cend(); ++it) {
        if (it.value() >= goalMinutes)
            goalDays.push_back(it.key());
    }
    if (goalDays.empty())
        return 0;
    std::sort(goalDays.begin(), goalDays.end(), std::greater<>());
    if (goalDays.front() != today && goalDays.front() != today.addDays(-1))
        return 0;
    int streak = 1;
    for (size_t i = 1; i < goalDays.size(); ++i) {
        if (goalDays[i] != goalDays[i - 1].addDays(-1))
            break;
        ++streak;
    }
    return streak;
}

qint64 GoalMath::elapsedSecondsSum(const std::vector<db::DeepSessionRecord> &rows) {
    qint64 sum = 0;
    // A negative length (a hand-edited row) counts as none rather than taking time off the day.
    for (const db::DeepSessionRecord &row : rows)
        sum += std::max<qint64>(row.elapsedSeconds, 0);
    return sum;
}

nlohmann::ordered_json GoalMath::reportSession(const db::DeepSessionRecord &row) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["id"] = utf8(row.id);
    map["started_at"] = utf8(row.startedAt.toUTC().toString(Qt::ISODateWithMs));
    map["duration_seconds"] = row.durationSeconds;
    map["elapsed_seconds"] = row.elapsedSeconds;
    map["status"] = utf8(row.status);
    map["switch_count"] = row.switchCount;
    map["phone_unlocks"] = row.phoneUnlocks;
    map["intention"] = row.intention ? nlohmann::ordered_json(utf8(*row.intention))
                                     : nlohmann::ordered_json(nullptr);
    return map;
}

nlohmann::ordered_json GoalMath::reportSessions(const std::vector<db::DeepSessionRecord> &rows) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const db::DeepSessionRecord &row : rows)
        list.push_back(reportSession(row));
    return list;
}

bool GoalMath::adjustmentDue(const std::optional<QString> &lastAdjusted, const QDateTime &now) {
    if (!lastAdjusted)
        return true;
    QDateTime last = QDateTime::fromString(*lastAdjusted, Qt::ISODateWithMs);
    if (!last.isValid())
        last = QDateTime::fromString(*lastAdjusted, Qt::ISODate);
    if (!last.isValid())
        return true;
    if (last.toLocalTime().date() > now.date())
        return true;
    return last.secsTo(now) >= kWeekSeconds;
}

QString GoalMath::formatAdjustedAt(const QDateTime &now) {
    return now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

std::optional<int> GoalMath::adaptedGoal(const std::vector<db::DeepSessionRecord> &rows,
                                         QDate today, qint64 goalMinutes) {
    const QMap<QDate, qint64> perDay = minutesPerDay(rows);
    const QDate first = today.addDays(-7);
    qint64 days = 0;
    qint64 hits = 0;
    qint64 total = 0;
    for (auto it = perDay.lowerBound(first); it != perDay.cend() && it.key() <= today; ++it) {
        ++days;
        total += it.value();
        if (it.value() >= goalMinutes)
            ++hits;
    }
    if (days < 3)
        return std::nullopt;

    qint64 next = goalMinutes;
    // The rate thresholds 0.7 and 0.4 and the factor 0.8 are compared and rounded in integers, so
    // a quotient that is exactly .5 in decimal rounds away from zero instead of by binary error.
    if (10 * hits >= 7 * days) {
        const qint64 numerator = 4 * total; // total / days * 0.8 = 4 * total / (5 * days)
        const qint64 denominator = 5 * days;
        const qint64 rounded = (2 * numerator + denominator) / (2 * denominator);
        const qint64 candidate = std::min(rounded, goalMinutes + 15);
        next = candidate > goalMinutes ? candidate : goalMinutes + 5;
    } else if (10 * hits < 4 * days) {
        next = goalMinutes - 10;
    }
    return static_cast<int>(std::clamp<qint64>(next, kMinGoalMinutes, kMaxGoalMinutes));
}

} // namespace pelto::goal
