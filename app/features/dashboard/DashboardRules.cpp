#include "features/dashboard/DashboardRules.h"

#include "core/format/DurationText.h"
#include "core/platform/IsoDateTime.h"
#include "core/platform/LocalTime.h"

#include <QLocale>
#include <QMap>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace pelto::dashboard {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Minutes of hundreds of sessions can add up past any sensible figure, never past the type, in
// either direction.
qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? kMax : kMin;
    return sum;
}

[[noreturn]] void wrongType(const char *column, const DashboardRules::Row &value) {
    throw std::runtime_error(std::string("column ") + column + " holds " + value.dump());
}

// The column's value, or null when it is absent or null.
const DashboardRules::Row *columnValue(const DashboardRules::Row &row, const char *column) {
    if (!row.is_object())
        throw std::runtime_error("a session row is not an object: " + row.dump());
    const auto it = row.find(column);
    if (it == row.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<qint64> integerColumn(const DashboardRules::Row &row, const char *column) {
    const DashboardRules::Row *value = columnValue(row, column);
    if (!value)
        return std::nullopt;
    if (value->is_number_unsigned())
        return qint64(std::min<quint64>(value->get<quint64>(), quint64(kMax)));
    if (!value->is_number_integer())
        wrongType(column, *value);
    return value->get<qint64>();
}

// A date-time text of a row, or none when the column is absent, null, not a text or not such a
// date-time.
std::optional<platform::IsoDateTimeFields> moment(const DashboardRules::Row &row,
                                                  const char *column) {
    const DashboardRules::Row *value = columnValue(row, column);
    if (!value || !value->is_string())
        return std::nullopt;
    return platform::readIsoDateTimeFields(QString::fromStdString(value->get<std::string>()));
}

// The two readings of a moment: its fields as written, and the instant it names (its own
// offset, else local time; invalid in an hour the clocks skip).
QDateTime asWritten(const platform::IsoDateTimeFields &fields) {
    return QDateTime(fields.date, fields.time, Qt::UTC);
}
QDateTime asInstant(const platform::IsoDateTimeFields &fields) {
    if (fields.offsetSeconds)
        return QDateTime(fields.date, fields.time, Qt::OffsetFromUTC, *fields.offsetSeconds);
    return QDateTime(fields.date, fields.time, Qt::LocalTime);
}

// Whole seconds from `from` to `to`, a started second counted: the longer of the two readings.
qint64 longestSpan(const QDateTime &writtenFrom, const QDateTime &instantFrom,
                   const QDateTime &writtenTo, const QDateTime &instantTo) {
    qint64 msecs = writtenFrom.msecsTo(writtenTo);
    if (instantFrom.isValid() && instantTo.isValid())
        msecs = std::max(msecs, instantFrom.msecsTo(instantTo));
    if (msecs <= 0)
        return 0;
    return msecs / 1000 + (msecs % 1000 != 0 ? 1 : 0);
}

QLocale english() {
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// The same for a session map of the state (a row as QML reads it).
bool mapCompleted(const QVariantMap &session) {
    return session.value(QStringLiteral("status")).toString() == QLatin1String("completed");
}

qint64 mapSeconds(const QVariantMap &session) {
    for (const char *column : {"elapsed_seconds", "duration_seconds"}) {
        const QVariant value = session.value(QString::fromLatin1(column));
        if (value.isValid() && !value.isNull())
            // A hand-edited or foreign row may hold a negative length: it counts as none.
            return std::max<qint64>(value.toLongLong(), 0);
    }
    return 0;
}

} // namespace

QDateTime DayBucket::date() const {
    return platform::localMoment(day, QTime(std::max(hour, 0), 0));
}

DashboardRules::Bounds DashboardRules::periodBounds(DashboardPeriod period, QDate anchorDay) {
    const int days = period == DashboardPeriod::Day ? 1 : period == DashboardPeriod::Week ? 7 : 30;
    return Bounds{anchorDay.addDays(1 - days), anchorDay.addDays(1)};
}

std::optional<QDateTime> DashboardRules::startOf(const Row &row) {
    const Row *value = columnValue(row, "started_at");
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType("started_at", *value);
    const QString text = QString::fromStdString(value->get<std::string>());
    const std::optional<platform::IsoDateTimeFields> fields = platform::readIsoDateTimeFields(text);
    if (!fields)
        return std::nullopt;
    return QDateTime(fields->date, fields->time, Qt::UTC);
}

qint64 DashboardRules::sessionMinutes(const Row &row) {
    std::optional<qint64> seconds = integerColumn(row, "elapsed_seconds");
    if (!seconds)
        seconds = integerColumn(row, "duration_seconds");
    // A negative length (a row written by hand or by an older client) counts as none, so it
    // can neither lower a sum nor make the personal best.
    return std::max<qint64>(seconds.value_or(0), 0) / 60;
}

DashboardRules::Row DashboardRules::withPossibleLength(Row row, const QDateTime &now) {
    // The column sessionMinutes reads; one of another type is left for it to refuse.
    const char *column =
        columnValue(row, "elapsed_seconds") ? "elapsed_seconds" : "duration_seconds";
    const Row *value = columnValue(row, column);
    if (!value || !value->is_number_integer())
        return row;
    const qint64 seconds = std::max<qint64>(*integerColumn(row, column), 0);

    qint64 longest = 0;
    if (const std::optional<platform::IsoDateTimeFields> start = moment(row, "started_at")) {
        const std::optional<platform::IsoDateTimeFields> end = moment(row, "ended_at");
        const QDateTime nowWritten(now.date(), now.time(), Qt::UTC);
        longest = longestSpan(asWritten(*start), asInstant(*start),
                              end ? asWritten(*end) : nowWritten, end ? asInstant(*end) : now);
    }
    row[column] = std::min(seconds, longest);
    return row;
}

bool DashboardRules::isCompleted(const Row &row) {
    const Row *value = columnValue(row, "status");
    if (!value)
        return false;
    if (!value->is_string())
        wrongType("status", *value);
    return value->get<std::string>() == "completed";
}

DashboardRules::Figures DashboardRules::aggregate(const std::vector<Row> &rows,
                                                  DashboardPeriod period, QDate anchorDay,
                                                  QDate today) {
    const Bounds bounds = periodBounds(period, anchorDay);
    Figures figures;
    QList<QDate> completedDays;
    // Minutes per calendar day, and per hour of the anchor's day.
    QMap<QDate, qint64> perDay;
    qint64 perHour[24] = {};
    qint64 completedInPeriod = 0;

    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        const bool completed = isCompleted(row);
        const std::optional<QDateTime> start = startOf(row);
        const bool inside = start && start->date() >= bounds.first && start->date() < bounds.end;
        if (inside)
            figures.inPeriod.push_back(i);
        if (!completed)
            continue;
        const qint64 minutes = sessionMinutes(row);
        figures.personalBestMinutes = std::max(figures.personalBestMinutes, minutes);
        if (inside) {
            figures.deepWorkMinutes = saturatingAdd(figures.deepWorkMinutes, minutes);
            ++completedInPeriod;
        }
        if (!start)
            continue;
        completedDays.append(start->date());
        perDay[start->date()] = saturatingAdd(perDay.value(start->date()), minutes);
        if (start->date() == anchorDay) {
            qint64 &hour = perHour[start->time().hour()];
            hour = saturatingAdd(hour, minutes);
        }
    }

    // One person's sessions do not overlap, so a period holds no more deep work than its own
    // hours and a bar no more than its day's. A row can still claim more: a completed one
    // without an end is held only to the time from its start to now.
    constexpr qint64 kDayMinutes = 24 * 60;
    figures.deepWorkMinutes = std::min(figures.deepWorkMinutes, bounds.days() * kDayMinutes);
    if (completedInPeriod > 0)
        figures.avgSessionMinutes = double(figures.deepWorkMinutes) / double(completedInPeriod);
    figures.streak = streak(completedDays, today);
    figures.buckets = emptyBuckets(period, anchorDay);
    for (DayBucket &bucket : figures.buckets) {
        const qint64 minutes = bucket.hour >= 0 ? perHour[bucket.hour] : perDay.value(bucket.day);
        bucket.minutes = std::min(minutes, kDayMinutes);
    }
    return figures;
}

QList<DayBucket> DashboardRules::emptyBuckets(DashboardPeriod period, QDate anchorDay) {
    QList<DayBucket> buckets;
    if (period == DashboardPeriod::Day) {
        for (int hour = 0; hour < 24; ++hour)
            buckets.append(DayBucket{anchorDay, hour, 0});
        return buckets;
    }
    const Bounds bounds = periodBounds(period, anchorDay);
    for (int i = 0; i < bounds.days(); ++i)
        buckets.append(DayBucket{bounds.first.addDays(i), -1, 0});
    return buckets;
}

int DashboardRules::streak(const QList<QDate> &completedDays, QDate today) {
    // A start text read by its own fields can name tomorrow (a UTC text late in the evening west
    // of Greenwich); such a day neither counts nor ends the run.
    QList<QDate> days;
    for (const QDate &day : completedDays) {
        if (day.isValid() && day <= today)
            days.append(day);
    }
    std::sort(days.begin(), days.end(), std::greater<QDate>());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days.isEmpty() || days.first() < today.addDays(-1))
        return 0;
    int run = 1;
    while (run < days.size() && days[run] == days[run - 1].addDays(-1))
        ++run;
    return run;
}

QDateTime DashboardRules::stepAnchor(const QDateTime &anchor, DashboardPeriod period, int delta) {
    switch (period) {
    case DashboardPeriod::Day:
        return anchor.addDays(delta);
    case DashboardPeriod::Week:
        return anchor.addDays(7LL * delta);
    case DashboardPeriod::Month:
        break;
    }
    const QDate day = anchor.date();
    const qint64 index = qint64(day.year()) * 12 + (day.month() - 1) + delta;
    const qint64 year = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int month = int(index - year * 12) + 1;
    // A day number past the target month's end carries into the following month.
    const QDate target = QDate(int(year), month, 1).addDays(day.day() - 1);
    if (anchor.timeSpec() != Qt::LocalTime)
        return QDateTime(target, QTime(0, 0), anchor.timeSpec());
    return target.startOfDay();
}

QString DashboardRules::periodDateLabel(QDate anchorDay, DashboardPeriod period, QDate today) {
    const QLocale en = english();
    const QString shortFormat = QStringLiteral("MMM d");
    if (period == DashboardPeriod::Day) {
        if (anchorDay == today)
            return QStringLiteral("Today, ") + en.toString(anchorDay, shortFormat);
        if (anchorDay == today.addDays(-1))
            return QStringLiteral("Yesterday, ") + en.toString(anchorDay, shortFormat);
        return en.toString(anchorDay, QStringLiteral("dddd, MMM d"));
    }
    const Bounds bounds = periodBounds(period, anchorDay);
    return en.toString(bounds.first, shortFormat) + QStringLiteral(" \u2013 ") +
           en.toString(anchorDay, shortFormat);
}

QString DashboardRules::caption(DashboardPeriod period, bool isCurrentPeriod,
                                const QString &label) {
    if (!isCurrentPeriod)
        return label.toUpper();
    switch (period) {
    case DashboardPeriod::Day:
        return QStringLiteral("TODAY");
    case DashboardPeriod::Week:
        return QStringLiteral("THIS WEEK");
    case DashboardPeriod::Month:
        break;
    }
    return QStringLiteral("THIS MONTH");
}

int DashboardRules::score(int completed, int total, int streak) {
    const double rate = total > 0 ? double(completed) / double(total) : 0.0;
    const double streakPart = std::min(double(streak) * 5.0, 30.0);
    // std::round takes halves away from zero.
    const double rounded = std::round(rate * 70.0 + streakPart);
    return int(std::clamp(rounded, 0.0, 100.0));
}

QString DashboardRules::scoreLabel(int score) {
    if (score >= 80)
        return QStringLiteral("excellent");
    if (score >= 60)
        return QStringLiteral("good");
    if (score >= 40)
        return QStringLiteral("okay");
    return QStringLiteral("building");
}

double DashboardRules::barHeight(qint64 minutes, qint64 largest, DashboardPeriod period) {
    if (minutes < 1)
        return period == DashboardPeriod::Day ? 0.0 : double(kStubHeight);
    const double scale = double(std::max<qint64>(largest, 1));
    return std::clamp(double(minutes) / scale * kMaxBarHeight, double(kMinBarHeight),
                      double(kMaxBarHeight));
}

QString DashboardRules::barLabel(const DayBucket &bucket, int bucketCount, DashboardPeriod period) {
    if (period == DashboardPeriod::Day) {
        switch (bucket.hour) {
        case 0:
            return QStringLiteral("12a");
        case 6:
            return QStringLiteral("6a");
        case 12:
            return QStringLiteral("12p");
        case 18:
            return QStringLiteral("6p");
        default:
            return {};
        }
    }
    if (bucketCount <= 7)
        return english().toString(bucket.day, QStringLiteral("ddd"));
    if (bucketCount > 14 && bucket.day.day() % 5 != 1)
        return {};
    return QString::number(bucket.day.day());
}

bool DashboardRules::isCurrent(const DayBucket &bucket, DashboardPeriod period,
                               const QDateTime &now) {
    if (bucket.day != now.date())
        return false;
    return period != DashboardPeriod::Day || bucket.hour == now.time().hour();
}

QString DashboardRules::prettyAppName(const QString &bundleId) {
    const QString tail = bundleId.mid(bundleId.lastIndexOf(QLatin1Char('.')) + 1);
    QString name;
    name.reserve(tail.size() + 4);
    for (qsizetype i = 0; i < tail.size(); ++i) {
        const QChar c = tail[i];
        if (i > 0 && c >= u'A' && c <= u'Z' && tail[i - 1] >= u'a' && tail[i - 1] <= u'z')
            name += QLatin1Char(' ');
        name += c;
    }
    return name;
}

QString DashboardRules::appInitial(const QString &bundleId) {
    const QString tail = bundleId.mid(bundleId.lastIndexOf(QLatin1Char('.')) + 1);
    if (tail.isEmpty())
        return QStringLiteral("?");
    // A whole character, not half of a surrogate pair.
    const qsizetype length = tail.size() > 1 && tail[0].isHighSurrogate() ? 2 : 1;
    return tail.left(length).toUpper();
}

DashboardView DashboardRules::present(const DashboardState &state, const QDateTime &now) {
    const QDate today = now.date();
    const QDate anchorDay = state.anchorDate.date();
    const DashboardPeriod period = state.selectedPeriod;
    DashboardView view;
    view.isCurrentPeriod = anchorDay >= today;
    view.periodLabel = periodDateLabel(anchorDay, period, today);
    view.caption = caption(period, view.isCurrentPeriod, view.periodLabel);
    view.deepWork = format::durationText(state.deepWorkMinutes);

    view.total = int(state.sessions.size());
    for (const QVariant &session : state.sessions) {
        if (mapCompleted(session.toMap()))
            ++view.completed;
    }
    view.hasSessions = view.total > 0;
    view.completionRate = view.total > 0 ? double(view.completed) / double(view.total) : 0.0;
    if (view.hasSessions) {
        view.summary = QStringLiteral("%1 of %2 completed").arg(view.completed).arg(view.total);
        if (state.streak > 1)
            view.summary += QStringLiteral(" \u00B7 %1-day streak").arg(state.streak);
        view.analysis =
            QStringLiteral("%1 of %2 sessions completed").arg(view.completed).arg(view.total);
    } else {
        view.summary = QString::fromUtf8(kNoSessions);
        view.analysis = QStringLiteral("No sessions yet");
    }
    view.score = score(view.completed, view.total, state.streak);
    view.scoreLabel = scoreLabel(view.score);
    view.streak = QString::number(state.streak);
    view.longest = format::durationText(state.personalBestMinutes);
    view.average = format::durationText(qint64(std::llround(state.avgSessionMinutes)));

    qint64 largest = 1;
    for (const DayBucket &bucket : state.dailyBuckets)
        largest = std::max(largest, bucket.minutes);
    const int count = int(state.dailyBuckets.size());
    for (const DayBucket &bucket : state.dailyBuckets) {
        view.bars.append(DashboardBar{barHeight(bucket.minutes, largest, period),
                                      barLabel(bucket, count, period),
                                      isCurrent(bucket, period, now)});
    }
    view.barSpacing = count <= 14 ? 2.0 : 0.5;

    view.showBreakdown = period == DashboardPeriod::Week && count >= 7;
    if (view.showBreakdown) {
        qint64 weekLargest = 1;
        for (int i = 0; i < 7; ++i)
            weekLargest = std::max(weekLargest, state.dailyBuckets[i].minutes);
        for (int i = 0; i < 7; ++i) {
            const DayBucket &bucket = state.dailyBuckets[i];
            view.breakdown.append(
                DashboardBreakdownLine{english().toString(bucket.day, QStringLiteral("ddd")),
                                       double(bucket.minutes) / double(weekLargest),
                                       bucket.minutes == 0 ? QStringLiteral("\u2014")
                                                           : format::durationText(bucket.minutes)});
        }
    }

    for (qsizetype i = 0; i < state.sessions.size() && i < kListedSessions; ++i) {
        const QVariantMap session = state.sessions[i].toMap();
        QString title = session.value(QStringLiteral("intention")).toString();
        if (title.isEmpty())
            title = QString::fromLatin1(kDefaultTitle);
        view.sessionLines.append(DashboardSessionLine{
            mapCompleted(session), title, format::durationText(mapSeconds(session) / 60)});
    }

    view.pickerFirstDate = QDate(2024, 1, 1).startOfDay();
    view.pickerLastDate = today.startOfDay();
    view.pickerInitialDate = anchorDay.startOfDay();
    return view;
}

} // namespace pelto::dashboard
