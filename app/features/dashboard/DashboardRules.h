#pragma once

#include "features/dashboard/DashboardState.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQmlIntegration>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace pelto::dashboard {

// One bar of the chart as the page draws it.
struct DashboardBar {
    Q_GADGET
    QML_VALUE_TYPE(dashboardBar)
    // 0: no bar at all (an empty hour of the day view).
    Q_PROPERTY(double height MEMBER height)
    Q_PROPERTY(QString label MEMBER label)
    // The bucket holds the present moment: drawn at full strength, its label emphasised.
    Q_PROPERTY(bool current MEMBER current)
public:
    double height = 0;
    QString label;
    bool current = false;

    bool operator==(const DashboardBar &other) const = default;
};

// One day of the focus analysis card's weekly breakdown.
struct DashboardBreakdownLine {
    Q_GADGET
    QML_VALUE_TYPE(dashboardBreakdownLine)
    Q_PROPERTY(QString weekday MEMBER weekday)
    Q_PROPERTY(double fraction MEMBER fraction)
    Q_PROPERTY(QString value MEMBER value)
public:
    QString weekday;
    double fraction = 0;
    QString value;

    bool operator==(const DashboardBreakdownLine &other) const = default;
};

// One line of the sessions card.
struct DashboardSessionLine {
    Q_GADGET
    QML_VALUE_TYPE(dashboardSessionLine)
    Q_PROPERTY(bool completed MEMBER completed)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString length MEMBER length)
public:
    bool completed = false;
    QString title;
    QString length;

    bool operator==(const DashboardSessionLine &other) const = default;
};

// Everything the dashboard page shows, derived from one state at one present moment.
struct DashboardView {
    Q_GADGET
    QML_VALUE_TYPE(dashboardView)
    Q_PROPERTY(bool isCurrentPeriod MEMBER isCurrentPeriod)
    Q_PROPERTY(QString periodLabel MEMBER periodLabel)
    Q_PROPERTY(QString caption MEMBER caption)
    Q_PROPERTY(QString deepWork MEMBER deepWork)
    Q_PROPERTY(bool hasSessions MEMBER hasSessions)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(int completed MEMBER completed)
    Q_PROPERTY(int total MEMBER total)
    Q_PROPERTY(double completionRate MEMBER completionRate)
    Q_PROPERTY(int score MEMBER score)
    Q_PROPERTY(QString scoreLabel MEMBER scoreLabel)
    Q_PROPERTY(QString streak MEMBER streak)
    Q_PROPERTY(QString longest MEMBER longest)
    Q_PROPERTY(QString average MEMBER average)
    Q_PROPERTY(QString analysis MEMBER analysis)
    Q_PROPERTY(QList<pelto::dashboard::DashboardBar> bars MEMBER bars)
    Q_PROPERTY(double barSpacing MEMBER barSpacing)
    Q_PROPERTY(bool showBreakdown MEMBER showBreakdown)
    Q_PROPERTY(QList<pelto::dashboard::DashboardBreakdownLine> breakdown MEMBER breakdown)
    Q_PROPERTY(QList<pelto::dashboard::DashboardSessionLine> sessionLines MEMBER sessionLines)
    Q_PROPERTY(QDateTime pickerFirstDate MEMBER pickerFirstDate)
    Q_PROPERTY(QDateTime pickerLastDate MEMBER pickerLastDate)
    Q_PROPERTY(QDateTime pickerInitialDate MEMBER pickerInitialDate)
public:
    bool isCurrentPeriod = true;
    QString periodLabel;
    // Above the big figure: "TODAY", "THIS WEEK", "THIS MONTH", or the dates in upper case.
    QString caption;
    QString deepWork;
    bool hasSessions = false;
    // "3 of 4 completed · 5-day streak", or "🦊 No sessions yet".
    QString summary;
    int completed = 0;
    int total = 0;
    double completionRate = 0;
    int score = 0;
    QString scoreLabel;
    QString streak;
    QString longest;
    QString average;
    // "3 of 4 sessions completed", or "No sessions yet".
    QString analysis;
    QList<DashboardBar> bars;
    // Space kept on either side of each bar.
    double barSpacing = 2;
    bool showBreakdown = false;
    QList<DashboardBreakdownLine> breakdown;
    // The first five sessions of the period.
    QList<DashboardSessionLine> sessionLines;
    // The date picker's range and first date, at the dates' first local moments (midnight, or
    // where the clocks skip midnight, the first hour after it).
    QDateTime pickerFirstDate;
    QDateTime pickerLastDate;
    QDateTime pickerInitialDate;

    bool operator==(const DashboardView &other) const = default;
};

// The dashboard's rules as pure functions over backend rows of `deep_sessions`: the period's
// days, the figures, the streak, the chart and the texts. A session's start is read by the
// calendar fields its text writes (an offset, when present, is not applied), so a session counts
// on the day and hour its text names, in the period's bounds as in the chart. Stateless; any
// thread.
class DashboardRules {
public:
    using Row = nlohmann::ordered_json;

    static constexpr int kMaxBarHeight = 36;
    static constexpr int kMinBarHeight = 4;
    static constexpr int kStubHeight = 2;
    static constexpr int kListedSessions = 5;
    static constexpr auto kNoSessions = "🦊 No sessions yet";
    static constexpr auto kDefaultTitle = "Deep Session";

    // The period ending with `anchorDay`: its first day and the day after its last; the period
    // is [first 00:00, end 00:00) in local wall-clock time.
    struct Bounds {
        QDate first;
        QDate end;
        int days() const { return int(first.daysTo(end)); }
        bool operator==(const Bounds &other) const = default;
    };
    static Bounds periodBounds(DashboardPeriod period, QDate anchorDay);

    // A row's start as the wall-clock date and time its text writes (in a QDateTime without a
    // zone, Qt::UTC, so that no daylight-saving rule moves it). None when "started_at" is
    // missing, null or not an ISO-8601 date-time. Throws std::runtime_error when it is present
    // but not a text.
    static std::optional<QDateTime> startOf(const Row &row);
    // "elapsed_seconds", else "duration_seconds", else 0, in whole minutes (rounded down).
    // Throws std::runtime_error when a present one is not an integer.
    static qint64 sessionMinutes(const Row &row);
    // The row as the dashboard counts it: the length sessionMinutes() reads held to what the
    // session can have lasted, from "started_at" to "ended_at" (or to `now`, a local time, while
    // it has none), never below 0. A row without a readable start gets 0: nothing bounds it, and
    // its planned length comes from the same row. Both texts are read by their own fields and,
    // where they name an instant, as that instant; the longer span of the two counts, so a
    // length that either reading allows stays. Throws std::runtime_error for a row that is not
    // an object; leaves a column of an unexpected type for aggregate() to refuse.
    static Row withPossibleLength(Row row, const QDateTime &now);
    // "status" is "completed". Throws std::runtime_error when it is present but not a text.
    static bool isCompleted(const Row &row);

    struct Figures {
        // Indexes into the fetched rows of those inside the period, in fetched order.
        std::vector<size_t> inPeriod;
        qint64 deepWorkMinutes = 0;
        qint64 personalBestMinutes = 0;
        int streak = 0;
        double avgSessionMinutes = 0.0;
        QList<DayBucket> buckets;
    };
    // One load's figures from the fetched rows (newest start first). Throws std::runtime_error
    // for a column of an unexpected type.
    static Figures aggregate(const std::vector<Row> &rows, DashboardPeriod period, QDate anchorDay,
                             QDate today);
    // The buckets of an empty load: 24, 7 or 30 of them with zero minutes.
    static QList<DayBucket> emptyBuckets(DashboardPeriod period, QDate anchorDay);
    // Days in a row with a completed session, ending today or yesterday; 0 otherwise.
    static int streak(const QList<QDate> &completedDays, QDate today);

    // The anchor `delta` periods away (before the clamp to the present): days and weeks keep
    // the time of day; months keep the day number (carried into the next month when the target
    // month is shorter) at midnight, or the day's first moment where the clocks skip midnight.
    static QDateTime stepAnchor(const QDateTime &anchor, DashboardPeriod period, int delta);

    // "Today, Jan 5", "Yesterday, Jan 4", "Friday, Jan 5"; "Dec 1 – Dec 7".
    static QString periodDateLabel(QDate anchorDay, DashboardPeriod period, QDate today);
    static QString caption(DashboardPeriod period, bool isCurrentPeriod, const QString &label);
    // The completion rate × 70 plus the streak × 5 (at most 30), rounded, within 0..100.
    static int score(int completed, int total, int streak);
    static QString scoreLabel(int score);

    // Bar height in pixels for `minutes` against the largest bucket (at least 1).
    static double barHeight(qint64 minutes, qint64 largest, DashboardPeriod period);
    static QString barLabel(const DayBucket &bucket, int bucketCount, DashboardPeriod period);
    static bool isCurrent(const DayBucket &bucket, DashboardPeriod period, const QDateTime &now);

    // The display name of an application id: the part after the last ".", with a blank before
    // each capital that follows a small letter ("com.apple.ActivityMonitor" gives
    // "Activity Monitor").
    static QString prettyAppName(const QString &bundleId);
    // The letter of the generic icon tile: the first character of that part, upper-cased; "?"
    // when it is empty.
    static QString appInitial(const QString &bundleId);

    static DashboardView present(const DashboardState &state, const QDateTime &now);
};

} // namespace pelto::dashboard

Q_DECLARE_METATYPE(pelto::dashboard::DashboardBar)
Q_DECLARE_METATYPE(pelto::dashboard::DashboardBreakdownLine)
Q_DECLARE_METATYPE(pelto::dashboard::DashboardSessionLine)
Q_DECLARE_METATYPE(pelto::dashboard::DashboardView)
