#pragma once

#include "core/database/DeepSessionRecord.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace pelto::goal {

// The rules behind the daily goal, the streak, today's deep-work time, the report's session list
// and the weekly goal adjustment, as pure functions of the session rows, the local date and the
// goal. Days are local calendar dates; stepping by a day moves to the neighbouring date, so a
// daylight-saving night changes nothing. Stateless; any thread.
class GoalMath {
public:
    static constexpr int kDefaultGoalMinutes = 20;
    static constexpr int kMinGoalMinutes = 15;
    static constexpr int kMaxGoalMinutes = 240;

    // Minutes per local start date of the sessions that count for the goal: completed or
    // cancelled with at least 60 elapsed seconds, each contributing its whole minutes.
    static QMap<QDate, qint64> minutesPerDay(const std::vector<db::DeepSessionRecord> &rows);

    // Consecutive goal days ending today or yesterday; 0 when the newest goal day is older.
    static int streak(const std::vector<db::DeepSessionRecord> &rows, QDate today,
                      qint64 goalMinutes);

    static qint64 elapsedSecondsSum(const std::vector<db::DeepSessionRecord> &rows);

    // One row of the report's session list, keys in their fixed order.
    static nlohmann::ordered_json reportSession(const db::DeepSessionRecord &row);
    static nlohmann::ordered_json reportSessions(const std::vector<db::DeepSessionRecord> &rows);

    // Whether the weekly check is due at `now`, given the stored "goal_last_adjusted" text. A
    // text that does not parse, or names a date later than today (a clock set back), counts as
    // absent.
    static bool adjustmentDue(const std::optional<QString> &lastAdjusted, const QDateTime &now);
    static QString formatAdjustedAt(const QDateTime &now);

    // The weekly adjustment over the eight dates from seven days before `today` through
    // `today`: none when fewer than three of them had a counting session, else the new goal.
    static std::optional<int> adaptedGoal(const std::vector<db::DeepSessionRecord> &rows,
                                          QDate today, qint64 goalMinutes);
};

} // namespace pelto::goal
