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

// One row of the day as the analyses see it.
struct DayRecord {
    QString bundleId;
    QDateTime time; // local
    QString title;
    bool productive = false;
};

QString utcStamp(const QDateTime &moment) {
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

// The agent's stamps read as UTC instants; a stamp without a zone reads as local time.
std::optional<QDateTime> parseStamp(const std::optional<QString> &text) {
    if (!text) {
        return std::nullopt;
    }
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed.toLocalTime();
}

// Elapsed time in minutes, truncated toward zero.
qint64 wholeMinutes(const QDateTime &from, const QDateTime &to) {
    return from.msecsTo(to) / 60'000;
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
    forEachDayRow(dbPath,
                  QStringLiteral("SELECT timestamp, bundle_id, window_title FROM events WHERE "
                                 "timestamp >= ? AND timestamp < ? ORDER BY timestamp ASC"),
                  day, [&](const AgentDbStatement &row) {
                      ++rows;
                      const std::optional<QDateTime> time = parseStamp(row.columnText(0));
                      const QString bundleId = row.columnText(1).value_or(QString());
                      if (!time || bundleId.isEmpty() ||
                          AgentBridgeService::isSystemProcess(bundleId) ||
                          (!keepOwnApp && AgentBridgeService::isOwnApp(bundleId))) {
                          return;
                      }
                      const QString title = row.columnText(2).value_or(QString());
                      records.append(DayRecord{bundleId, *time, title,
                                               AgentBridgeService::isProductive(bundleId, title)});
                  });
    if (rowCount != nullptr) {
        *rowCount = rows;
    }
    return records;
}

// The start of the local hour after `t`: t's date and hour plus one, at minute 0. Where that
// wall time does not exist (the clock jumps forward), the hour starts where the jump lands.
QDateTime nextLocalHour(const QDateTime &t) {
    const int hour = t.time().hour();
    if (hour == 23) {
        return t.date().addDays(1).startOfDay();
    }
    const QDateTime wall(t.date(), QTime(hour + 1, 0), Qt::LocalTime);
    if (wall.isValid() && wall > t) {
        return wall;
    }
    const QDateTime hourStart(t.date(), QTime(hour, 0), Qt::LocalTime);
    return hourStart.addSecs(3600);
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
    const QDateTime middle = records.at(n / 2).time;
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
        QDateTime previousTime;
        forEachDayRow(path,
                      QStringLiteral("SELECT timestamp, bundle_id FROM events WHERE timestamp >= "
                                     "? AND timestamp < ? ORDER BY timestamp ASC"),
                      day, [&](const AgentDbStatement &row) {
                          const std::optional<QDateTime> time = parseStamp(row.columnText(0));
                          const QString bundleId = row.columnText(1).value_or(QString());
                          if (!time || bundleId.isEmpty() || isSystemProcess(bundleId) ||
                              bundleId == previousBundle) {
                              return;
                          }
                          if (previousBundle && previousTime.isValid()) {
                              const qint64 length = wholeMinutes(previousTime, *time);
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
    QSet<int> seenMinutes;
    for (const DayRecord &record : std::as_const(records)) {
        const QTime time = record.time.time();
        const int key = time.hour() * 60 + time.minute();
        if (!seenMinutes.contains(key)) {
            seenMinutes.insert(key);
            ++hours[time.hour()].active;
        }
    }
    for (qsizetype k = 1; k < records.size(); ++k) {
        if (records.at(k).bundleId != records.at(k - 1).bundleId) {
            ++hours[records.at(k).time.time().hour()].switches;
        }
    }
    for (qsizetype k = 0; k < records.size(); ++k) {
        const DayRecord &record = records.at(k);
        const QDateTime end =
            k + 1 < records.size() ? records.at(k + 1).time : record.time.addSecs(60);
        const qint64 minutes = std::clamp<qint64>(wholeMinutes(record.time, end), 0, 60);
        if (minutes <= 0) {
            continue;
        }
        QDateTime t = record.time;
        const QDateTime spanEnd = t.addSecs(minutes * 60);
        while (t < spanEnd) {
            const QDateTime segmentEnd = std::min(nextLocalHour(t), spanEnd);
            const qint64 segment = std::clamp<qint64>(wholeMinutes(t, segmentEnd), 0, 60);
            const int hour = t.time().hour();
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
