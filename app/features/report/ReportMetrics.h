#pragma once

#include "data/datasources/agent/ConcentrationLeak.h"
#include "data/datasources/agent/DistractionBreakdownEntry.h"
#include "data/datasources/agent/HourlyFocusRow.h"
#include "data/datasources/agent/LeakDiagnosis.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

#include <QtQmlIntegration>
#include <optional>

namespace pelto::report {

// One session of the report's list, as read from its map. Immutable value.
struct ReportSession {
    Q_GADGET
    QML_VALUE_TYPE(reportSession)
    Q_PROPERTY(QDateTime startedAt MEMBER startedAt)
    Q_PROPERTY(int elapsedSeconds MEMBER elapsedSeconds)
    Q_PROPERTY(int durationSeconds MEMBER durationSeconds)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(int switchCount MEMBER switchCount)
    Q_PROPERTY(bool hasIntention READ hasIntention)
    Q_PROPERTY(QString intention READ intentionText)
    Q_PROPERTY(bool completed READ completed)
public:
    QDateTime startedAt; // local
    int elapsedSeconds = 0;
    int durationSeconds = 0;
    QString status = QStringLiteral("unknown");
    int switchCount = 0;
    std::optional<QString> intention;

    bool completed() const { return status == QLatin1String("completed"); }
    bool cancelled() const { return status == QLatin1String("cancelled"); }
    bool finished() const { return completed() || cancelled(); }
    bool hasIntention() const { return intention.has_value(); }
    QString intentionText() const { return intention.value_or(QString()); }

    bool operator==(const ReportSession &) const = default;
};

// One local hour of the shown day: deep and fragmented minutes, switches, and the minutes in which
// the agent saw activity.
struct HourData {
    Q_GADGET
    QML_VALUE_TYPE(hourData)
    Q_PROPERTY(int focusMin MEMBER focusMin)
    Q_PROPERTY(int fragmentedMin MEMBER fragmentedMin)
    Q_PROPERTY(int switches MEMBER switches)
    Q_PROPERTY(int activeMin MEMBER activeMin)
public:
    int focusMin = 0;
    int fragmentedMin = 0;
    int switches = 0;
    int activeMin = 0;

    bool operator==(const HourData &) const = default;
};

// The daily report of one selected day: the session figures, then the agent's analyses merged
// in. Built once (off the UI thread) and only read afterwards; the report controller publishes
// it and the cards and painters read it.
struct ReportMetrics {
    Q_GADGET
    QML_VALUE_TYPE(reportMetrics)
    Q_PROPERTY(int dayMin MEMBER dayMin)
    Q_PROPERTY(int prevMin MEMBER prevMin)
    Q_PROPERTY(bool hasChangePct READ hasChangePct)
    Q_PROPERTY(int changePct READ changePctValue)
    Q_PROPERTY(int finishedCount MEMBER finishedCount)
    Q_PROPERTY(int avgSessionMin MEMBER avgSessionMin)
    Q_PROPERTY(int efficiencyPct MEMBER efficiencyPct)
    Q_PROPERTY(int completionPct MEMBER completionPct)
    Q_PROPERTY(int lifetimeHours MEMBER lifetimeHours)
    Q_PROPERTY(int sessionCount MEMBER sessionCount)
    Q_PROPERTY(int currentStreak MEMBER currentStreak)
    Q_PROPERTY(int bestBlock MEMBER bestBlock)
    Q_PROPERTY(int avgBlock MEMBER avgBlock)
    Q_PROPERTY(int prevBestBlock MEMBER prevBestBlock)
    Q_PROPERTY(int resisted MEMBER resisted)
    Q_PROPERTY(int urges MEMBER urges)
    Q_PROPERTY(int earlyQuits MEMBER earlyQuits)
    Q_PROPERTY(QString dangerLabel MEMBER dangerLabel)
    Q_PROPERTY(int dangerCount MEMBER dangerCount)
    Q_PROPERTY(int totalSwitches MEMBER totalSwitches)
    Q_PROPERTY(int avgSwitches MEMBER avgSwitches)
    Q_PROPERTY(int focusScore MEMBER focusScore)
    Q_PROPERTY(QString level MEMBER level)
    Q_PROPERTY(QList<pelto::report::HourData> hours MEMBER hours)
    Q_PROPERTY(int longestSessionMin MEMBER longestSessionMin)
    Q_PROPERTY(QList<pelto::report::ReportSession> daySessions MEMBER daySessions)
    Q_PROPERTY(int agentBestBlockMin MEMBER agentBestBlockMin)
    Q_PROPERTY(int agentFocusMin MEMBER agentFocusMin)
    Q_PROPERTY(int agentOffSessionMin MEMBER agentOffSessionMin)
    Q_PROPERTY(QList<pelto::data::DistractionBreakdownEntry> distractions MEMBER distractions)
    Q_PROPERTY(QList<pelto::data::ConcentrationLeak> leaks MEMBER leaks)
    Q_PROPERTY(QString dominantLeak MEMBER dominantLeak)
    Q_PROPERTY(int heroTotalMin READ heroTotalMin)
    Q_PROPERTY(int trackedFromHour MEMBER trackedFromHour)
public:
    int dayMin = 0;
    int prevMin = 0;
    std::optional<int> changePct;
    int finishedCount = 0;
    int avgSessionMin = 0;
    int efficiencyPct = 0;
    int completionPct = 0;
    int lifetimeHours = 0;
    int sessionCount = 0;
    int currentStreak = 0;
    QMap<QDate, int> minutesByDay;
    int bestBlock = 0;
    int avgBlock = 0;
    int prevBestBlock = 0;
    int resisted = 0;
    int urges = 0;
    int earlyQuits = 0;
    QString dangerLabel;
    int dangerCount = 0;
    int totalSwitches = 0;
    int avgSwitches = 0;
    int focusScore = 0;
    QString level = QStringLiteral("Scattered");
    QList<HourData> hours = QList<HourData>(24);
    int longestSessionMin = 0;
    QList<ReportSession> daySessions;
    int agentBestBlockMin = 0;
    // The agent's productive minutes of all 24 hours, hours with session minutes included.
    int agentFocusMin = 0;
    // The agent's productive minutes of the hours that took the agent's values (no session
    // minutes), so that no minute counts both as session and as off-session time.
    int agentOffSessionMin = 0;
    QList<data::DistractionBreakdownEntry> distractions;
    QList<data::ConcentrationLeak> leaks;
    QString dominantLeak;
    // The first hour of the day the agent was recording in: 0 on a day after its first record,
    // that record's hour on its own day, 24 on a day before it or with no agent records at all.
    // Only from here on can an hour without any minute count as spent off-screen; before it
    // nothing was watching.
    int trackedFromHour = 24;

    // The record with no session at all.
    static ReportMetrics empty() { return {}; }

    // A copy with the agent's values in place of the empty ones; every other field kept.
    ReportMetrics copyWithAgent(int bestBlockMin, int focusMin,
                                QList<data::DistractionBreakdownEntry> distractionList,
                                QList<data::ConcentrationLeak> leakList, QString dominant) const;

    bool hasChangePct() const { return changePct.has_value(); }
    int changePctValue() const { return changePct.value_or(0); }
    // The hero card's total: session minutes plus the off-session minutes of the agent.
    int heroTotalMin() const { return dayMin + agentOffSessionMin; }

    bool operator==(const ReportMetrics &) const = default;
};

// The four agent analyses of the selected day, as the report merges them.
struct AgentDayAnalyses {
    QList<data::HourlyFocusRow> hours = QList<data::HourlyFocusRow>(24);
    int bestBlockMin = 0;
    QList<data::DistractionBreakdownEntry> distractions;
    data::LeakDiagnosis diagnosis;
    // See ReportMetrics::trackedFromHour.
    int trackedFromHour = 24;
};

// The rules of the report as pure functions of the session maps, the selected moment, the goal
// and the current moment (passed in; nothing here reads a clock). Days are local calendar dates
// and stepping moves to the neighbouring date, so a daylight-saving night changes nothing.
// Integer division truncates; rounding is half away from zero. Stateless; any thread.

int roundHalfAway(double value);

// One session map, or none when its "started_at" is absent or not an ISO-8601 date-time.
std::optional<ReportSession> p4(const nlohmann::ordered_json &map);
// The sessions started on the calendar date of `day`, in the given order.
QList<ReportSession> f4(const QList<ReportSession> &sessions, const QDateTime &day);
// The same local time of day on the calendar date before (its first moment when the clocks skip
// that time there).
QDateTime prev4(const QDateTime &day);
// The percentage change from `prevMinutes` to `dayMinutes`, clamped to -999..999; 100 against a
// day of 0, except 0 when both are 0.
int cg4(int dayMinutes, int prevMinutes);
// The two-hour window starting at `hour` ("9 AM–11 AM").
QString hw4(int hour);
// The 12-hour name of an hour ("12 AM", "1 PM").
QString hourName(int hour);
// The session's minutes split into as many equal blocks as it had switches plus one.
int blockMin(const ReportSession &session);
// Consecutive goal dates ending today or yesterday.
int goalStreak(const QMap<QDate, int> &minutesByDay, int goalMinutes, QDate today);
// The 24 hours of a day's sessions (ascending by start), from one-minute slots.
QList<HourData> buildHourData(const QList<ReportSession> &daySessions);
// The session record of the calendar date of `selected`; `now` gives today for the streak.
ReportMetrics build4(const nlohmann::ordered_json &sessionMaps, const QDateTime &selected,
                     int goalMinutes, const QDateTime &now);
// The first hour of `day` from the agent's first record on (see ReportMetrics::trackedFromHour).
int trackedFromHour(const std::optional<QDateTime> &firstRecord, QDate day);
// Merges the agent's analyses into a session record.
ReportMetrics mergeAgent(const ReportMetrics &metrics, const AgentDayAnalyses &agent);

} // namespace pelto::report
