// The four day analyses over the agent's event database. Each opens a read-only connection,
// runs one query over the day's rows, closes it and computes in memory; any failure gives the
// empty result, since the daily report has nothing better to show.
#include "data/datasources/agent/AgentBridgeService.h"

#include "data/datasources/agent/AgentDbConnection.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <exception>

namespace pelto::data {

namespace {

constexpr qint64 kDaySeconds = 86'400;

// One row of the day as the analyses see it. Times are UTC milliseconds: differences between
// them are elapsed time, and local clock fields come from LocalTime below.
struct DayRecord {
    QString bundleId;
    qint64 time = 0;
    QString title;
    bool productive = false;
};

// The local clock for instants of one day. The UTC offset only changes at a daylight-saving
// change, so it is looked up once per quarter hour instead of for every row.
class LocalTime {
public:
    int offsetSeconds(qint64 utcMs) {
        const qint64 bucket = utcMs / (15 * 60'000);
        auto found = m_offsets.constFind(bucket);
        if (found == m_offsets.constEnd()) {
            found = m_offsets.insert(
                bucket, QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc());
        }
        return *found;
    }
    // Seconds since local midnight.
    int secondOfDay(qint64 utcMs) {
        const qint64 local = utcMs / 1000 + offsetSeconds(utcMs);
        return static_cast<int>(((local % 86'400) + 86'400) % 86'400);
    }
    int hour(qint64 utcMs) { return secondOfDay(utcMs) / 3600; }
    int minute(qint64 utcMs) { return secondOfDay(utcMs) / 60 % 60; }

    // The start of the local hour after `utcMs`: its date and hour plus one, at minute 0. Where
    // that wall time does not exist (the clock jumps forward), the hour starts where the jump
    // lands.
    qint64 nextHour(qint64 utcMs) {
        const int second = secondOfDay(utcMs);
        const qint64 candidate = utcMs - (second % 3600) * 1000LL - utcMs % 1000 + 3'600'000;
        if (offsetSeconds(candidate) == offsetSeconds(utcMs)) {
            return candidate;
        }
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime);
        const int hour = t.time().hour();
        if (hour == 23) {
            return t.date().addDays(1).startOfDay().toMSecsSinceEpoch();
        }
        const QDateTime wall(t.date(), QTime(hour + 1, 0), Qt::LocalTime);
        if (wall.isValid() && wall > t) {
            return wall.toMSecsSinceEpoch();
        }
        return QDateTime(t.date(), QTime(hour, 0), Qt::LocalTime).addSecs(3600).toMSecsSinceEpoch();
    }

private:
    QHash<qint64, int> m_offsets;
};

// isProductive over the same application and title again and again: titles repeat all day.
class ProductiveCache {
public:
    bool operator()(const QString &bundleId, const QString &title) {
        const QString key = bundleId + QChar(0) + title;
        auto found = m_results.constFind(key);
        if (found == m_results.constEnd()) {
            found = m_results.insert(key, AgentBridgeService::isProductive(bundleId, title));
        }
        return *found;
    }

private:
    QHash<QString, bool> m_results;
};

QString utcStamp(const QDateTime &moment) {
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

int digits(const QChar *text, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The agent's own form, 2025-03-07T14:05:09Z, read without the general parser: a day has
// tens of thousands of these.
std::optional<qint64> parseAgentStamp(const QString &text) {
    if (text.size() != 20 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' ||
        text.at(13) != u':' || text.at(16) != u':' || text.at(19) != u'Z') {
        return std::nullopt;
    }
    const QChar *c = text.constData();
    const int year = digits(c, 4), month = digits(c + 5, 2), day = digits(c + 8, 2);
    const int hour = digits(c + 11, 2), minute = digits(c + 14, 2), second = digits(c + 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    if (!date.isValid()) {
        return std::nullopt;
    }
    const qint64 days = QDate(1970, 1, 1).daysTo(date);
    return ((days * 24 + hour) * 60 + minute) * 60'000LL + second * 1000LL;
}

// The agent's stamps read as UTC instants; other ISO-8601 forms are read too, a stamp without
// a zone as local time.
std::optional<qint64> parseStamp(const std::optional<QString> &text) {
    if (!text) {
        return std::nullopt;
    }
    if (const std::optional<qint64> fast = parseAgentStamp(*text)) {
        return fast;
    }
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed.toMSecsSinceEpoch();
}

// Elapsed time in minutes, truncated toward zero.
qint64 wholeMinutes(qint64 fromMs, qint64 toMs) {
    return (toMs - fromMs) / 60'000;
}

int clampScore(double value) {
    return static_cast<int>(std::clamp(value, 0.0, 100.0));
}

// std::round takes halves away from zero.
int roundHalfAway(double value) {
    return static_cast<int>(std::round(value));
}

// Runs the day's query on a fresh read-only connection and hands each row to `visit`.
template <typename Visit>
void forEachDayRow(const QString &dbPath, const QString &sql, const QDateTime &day, Visit visit) {
    AgentDbConnection db = AgentDbConnection::open(dbPath, AgentDbConnection::Mode::ReadOnly);
    AgentDbStatement query = db.prepare(sql);
    const auto [start, end] = AgentBridgeService::dayBounds(day);
    query.bindText(1, start);
    query.bindText(2, end);
    while (query.step()) {
        visit(query);
    }
}

// The day's rows of applications other than the desktop's own processes and, unless
// `keepOwnApp`, this App. Rows whose stamp does not parse are left out.
QList<DayRecord> readDayRecords(const QString &dbPath, const QDateTime &day, bool keepOwnApp,
                                qsizetype *rowCount) {
    QList<DayRecord> records;
    qsizetype rows = 0;
    ProductiveCache productive;
    forEachDayRow(
        dbPath,
        QStringLiteral("SELECT timestamp, bundle_id, window_title FROM events WHERE "
                       "timestamp >= ? AND timestamp < ? ORDER BY timestamp ASC"),
        day, [&](const AgentDbStatement &row) {
            ++rows;
            const std::optional<qint64> time = parseStamp(row.columnText(0));
            const QString bundleId = row.columnText(1).value_or(QString());
            if (!time || bundleId.isEmpty() || AgentBridgeService::isSystemProcess(bundleId) ||
                (!keepOwnApp && AgentBridgeService::isOwnApp(bundleId))) {
                return;
            }
            const QString title = row.columnText(2).value_or(QString());
            records.append(DayRecord{bundleId, *time, title, productive(bundleId, title)});
        });
    if (rowCount != nullptr) {
        *rowCount = rows;
    }
    return records;
}

} // namespace

std::pair<QString, QString> AgentBridgeService::dayBounds(const QDateTime &day) {
    const QDateTime start = day.toLocalTime().date().startOfDay();
    return {utcStamp(start), utcStamp(start.addSecs(kDaySeconds))};
}

LeakDiagnosis AgentBridgeService::diagnoseConcentrationLeaks(QDateTime day) {
    const QString path = agentDbPath();
    if (!QFileInfo::exists(path)) {
        return {};
    }
    QList<DayRecord> records;
    try {
        qsizetype rows = 0;
        records = readDayRecords(path, day, false, &rows);
        if (rows < 10) {
            return {};
        }
    } catch (const std::exception &) {
        return {};
    }
    const qsizetype n = records.size();
    if (n < 10) {
        return {};
    }

    int boredom = 0;
    int early = 0;
    int late = 0;
    int external = 0;
    QStringList urgeKeys; // in the order first met
    QHash<QString, int> urgeCounts;
    const qint64 middle = records.at(n / 2).time;
    qsizetype runStart = 0;
    for (qsizetype k = 1; k < n; ++k) {
        const DayRecord &previous = records.at(k - 1);
        const DayRecord &current = records.at(k);
        if (current.bundleId != previous.bundleId) {
            if (previous.productive && !current.productive &&
                wholeMinutes(records.at(runStart).time, current.time) < 5) {
                ++boredom;
            }
            if (!current.productive) {
                if (current.time < middle) {
                    ++early;
                } else {
                    ++late;
                }
                const QString key = isBrowser(current.bundleId)
                                        ? browserSiteKey(current.bundleId, current.title)
                                        : current.bundleId;
                if (!urgeCounts.contains(key)) {
                    urgeKeys.append(key);
                }
                ++urgeCounts[key];
            }
            runStart = k;
        }
        if (k >= 2) {
            const DayRecord &before = records.at(k - 2);
            if (before.bundleId != previous.bundleId && previous.bundleId != current.bundleId &&
                before.bundleId == current.bundleId &&
                wholeMinutes(previous.time, current.time) <= 2 && !previous.productive) {
                ++external;
            }
        }
    }

    const double ratio = early == 0 ? (late > 0 ? 2.0 : 0.0) : double(late) / double(early);
    int urgeCount = 0;
    QString urgeKey;
    for (const QString &key : std::as_const(urgeKeys)) {
        if (urgeCounts.value(key) > urgeCount) {
            urgeCount = urgeCounts.value(key);
            urgeKey = key;
        }
    }

    const int boredomScore = clampScore(boredom * 10.0);
    const int energyScore = ratio > 1.5 ? clampScore(roundHalfAway(30.0 * ratio)) : 0;
    const int urgeScore = clampScore(urgeCount * 12.0);
    const int externalScore = clampScore(external * 15.0);

    QList<ConcentrationLeak> leaks;
    if (boredomScore > 15) {
        leaks.append({QStringLiteral("Boredom Leak"), QStringLiteral("yawn"), boredomScore,
                      QString::number(boredom) +
                          QStringLiteral(" times you left productive work within 5 min"),
                      QStringLiteral("Task too easy? Try a harder angle or set a time "
                                     "constraint.")});
    }
    if (energyScore > 15) {
        const int percent = late > early ? roundHalfAway(100.0 * ratio) - 100 : 0;
        leaks.append(
            {QStringLiteral("Energy Leak"), QStringLiteral("battery"), energyScore,
             QString::number(percent) + QStringLiteral("% more distractions in later hours"),
             QStringLiteral("Your focus fuel is running low. Take a real break — walk, "
                            "hydrate.")});
    }
    if (urgeScore > 15) {
        leaks.append({QStringLiteral("Urge Leak"), QStringLiteral("magnet"), urgeScore,
                      QStringLiteral("Checked ") + friendlyAppName(urgeKey) + QLatin1Char(' ') +
                          QString::number(urgeCount) + QStringLiteral(" times today"),
                      QStringLiteral("The pull is real — sit with it for 30 seconds before "
                                     "switching.")});
    }
    if (externalScore > 15) {
        leaks.append({QStringLiteral("External Leak"), QStringLiteral("bell"), externalScore,
                      QString::number(external) +
                          QStringLiteral(" quick check-and-return patterns detected"),
                      QStringLiteral("Notifications are pulling you out. Silence them before "
                                     "deep work.")});
    }
    std::stable_sort(
        leaks.begin(), leaks.end(),
        [](const ConcentrationLeak &a, const ConcentrationLeak &b) { return a.score > b.score; });

    LeakDiagnosis diagnosis;
    diagnosis.leaks = leaks;
    diagnosis.dominantLeak = leaks.isEmpty() ? QString() : leaks.first().type;
    return diagnosis;
}

QList<DistractionBreakdownEntry> AgentBridgeService::getDistractionBreakdown(QDateTime day) {
    const QString path = agentDbPath();
    if (!QFileInfo::exists(path)) {
        return {};
    }
    QStringList keys; // in the order first counted
    QHash<QString, int> counts;
    try {
        std::optional<QString> previous;
        forEachDayRow(
            path,
            QStringLiteral("SELECT bundle_id, window_title FROM events WHERE timestamp "
                           ">= ? AND timestamp < ? ORDER BY timestamp ASC"),
            day, [&](const AgentDbStatement &row) {
                const QString bundleId = row.columnText(0).value_or(QString());
                if (bundleId.isEmpty() || isSystemProcess(bundleId) || isOwnApp(bundleId)) {
                    return;
                }
                if (previous && *previous != bundleId) {
                    const QString key =
                        isBrowser(bundleId)
                            ? browserSiteKey(bundleId, row.columnText(1).value_or(QString()))
                            : bundleId;
                    if (!counts.contains(key)) {
                        keys.append(key);
                    }
                    ++counts[key];
                }
                previous = bundleId;
            });
    } catch (const std::exception &) {
        return {};
    }

    QList<DistractionBreakdownEntry> entries;
    entries.reserve(keys.size());
    for (const QString &key : std::as_const(keys)) {
        entries.append({friendlyAppName(key), key, counts.value(key), distractionCategory(key)});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DistractionBreakdownEntry &a, const DistractionBreakdownEntry &b) {
                         return a.count > b.count;
                     });
    if (entries.size() > 10) {
        entries.resize(10);
    }
    return entries;
}

OffSessionFocusBlocks AgentBridgeService::getOffSessionFocusBlocks(QDateTime day) {
    const QString path = agentDbPath();
    if (!QFileInfo::exists(path)) {
        return {};
    }
    struct Block {
        QString bundleId;
        qint64 minutes = 0;
    };
    QList<Block> blocks;
    try {
        std::optional<QString> previousBundle;
        std::optional<qint64> previousTime;
        forEachDayRow(path,
                      QStringLiteral("SELECT timestamp, bundle_id FROM events WHERE timestamp >= "
                                     "? AND timestamp < ? ORDER BY timestamp ASC"),
                      day, [&](const AgentDbStatement &row) {
                          const std::optional<qint64> time = parseStamp(row.columnText(0));
                          const QString bundleId = row.columnText(1).value_or(QString());
                          if (!time || bundleId.isEmpty() || isSystemProcess(bundleId) ||
                              bundleId == previousBundle) {
                              return;
                          }
                          if (previousBundle && previousTime) {
                              const qint64 length = wholeMinutes(*previousTime, *time);
                              if (length > 1 && length <= 180) {
                                  blocks.append(Block{*previousBundle, length});
                              }
                          }
                          previousBundle = bundleId;
                          previousTime = *time;
                      });
    } catch (const std::exception &) {
        return {};
    }
    if (blocks.isEmpty()) {
        return {};
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const Block &a, const Block &b) { return a.minutes > b.minutes; });
    qint64 total = 0;
    for (const Block &block : std::as_const(blocks)) {
        total += block.minutes;
    }
    OffSessionFocusBlocks result;
    result.bestBlockMin = static_cast<int>(blocks.first().minutes);
    result.bestBlockApp = friendlyAppName(blocks.first().bundleId);
    result.avgBlockMin = static_cast<int>(total / blocks.size());
    result.totalBlocks = static_cast<int>(blocks.size());
    return result;
}

QList<HourlyFocusRow> AgentBridgeService::getHourlyFocusBreakdown(QDateTime day) {
    const QList<HourlyFocusRow> zero(24);
    const QString path = agentDbPath();
    if (!QFileInfo::exists(path)) {
        return zero;
    }
    QList<DayRecord> records;
    try {
        records = readDayRecords(path, day, false, nullptr);
    } catch (const std::exception &) {
        return zero;
    }
    if (records.isEmpty()) {
        return zero;
    }

    QList<HourlyFocusRow> hours(24);
    LocalTime local;
    QSet<int> seenMinutes;
    for (const DayRecord &record : std::as_const(records)) {
        const int hour = local.hour(record.time);
        const int key = hour * 60 + local.minute(record.time);
        if (!seenMinutes.contains(key)) {
            seenMinutes.insert(key);
            ++hours[hour].active;
        }
    }
    for (qsizetype k = 1; k < records.size(); ++k) {
        if (records.at(k).bundleId != records.at(k - 1).bundleId) {
            ++hours[local.hour(records.at(k).time)].switches;
        }
    }
    for (qsizetype k = 0; k < records.size(); ++k) {
        const DayRecord &record = records.at(k);
        const qint64 end = k + 1 < records.size() ? records.at(k + 1).time : record.time + 60'000;
        const qint64 minutes = std::clamp<qint64>(wholeMinutes(record.time, end), 0, 60);
        if (minutes <= 0) {
            continue;
        }
        qint64 t = record.time;
        const qint64 spanEnd = t + minutes * 60'000;
        while (t < spanEnd) {
            const qint64 segmentEnd = std::min(local.nextHour(t), spanEnd);
            const qint64 segment = std::clamp<qint64>(wholeMinutes(t, segmentEnd), 0, 60);
            const int hour = local.hour(t);
            if (hour >= 0 && hour <= 23 && segment > 0) {
                if (record.productive) {
                    hours[hour].productive += static_cast<int>(segment);
                } else {
                    hours[hour].distracted += static_cast<int>(segment);
                }
            }
            t = segmentEnd;
        }
    }
    for (HourlyFocusRow &row : hours) {
        const int total = row.productive + row.distracted;
        if (row.active >= 1 && row.active < total) {
            row.productive = roundHalfAway(row.productive * (double(row.active) / total));
            row.distracted = row.active - row.productive;
        } else if (total > 60) {
            row.productive = roundHalfAway((60.0 / total) * row.productive);
            row.distracted = 60 - row.productive;
        }
    }
    return hours;
}

} // namespace pelto::data
