// The four day analyses over the agent's event database. Each runs on a worker thread with a
// read-only connection of its own: it runs one query over the day's rows, closes the connection
// and computes in memory; the result comes back to the caller's thread. The analyses are
// counters fed row by row, so the daily report can have all four from one read of the day
// (analyseDay) instead of four reads of the same rows. Any failure gives the
// empty result, since the daily report has nothing better to show.
//
// A heavy day has hundreds of thousands of rows but a few dozen applications, so rows are read
// as raw UTF-8 and their applications looked up in per-analysis tables: the text work for an
// application (conversion, rules, display names) runs once per distinct application instead of
// once per row. A browser row's title is judged where it stands, all its keywords found in one
// pass over its bytes: most of a day's pages are distinct, and keeping each in a table to judge
// it once cost more (a copy and two allocations per page, then lookups all over memory) than
// the pass.
//
// Over 400 lines because the four analyses share the row reader, the lookup tables and the
// worker-thread plumbing kept here; each analysis is one counter class of 40-130 lines.
#include "data/datasources/agent/AgentBridgeService.h"

#include "data/datasources/agent/AgentDayWindow.h"
#include "data/datasources/agent/AgentDbConnection.h"
#include "data/datasources/agent/BrowserPageJudge.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelto::data {

namespace {

constexpr qint64 kMinuteMs = 60'000;

// Hashing raw bytes while the map keeps its own copies: rows are looked up by a view into the
// statement's buffer without making a string first.
struct BytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <typename V>
using BytesMap = std::unordered_map<std::string, V, BytesHash, std::equal_to<>>;

// What the analyses need to know of one application; worked out at its first row.
struct App {
    QString bundleId;
    bool system = false;
    bool own = false;
    bool browser = false;
    // The productivity verdict of any title but the rewrite's labels; for a browser it depends
    // on the title and is not used.
    bool productive = false;
    // The urge and breakdown key of a non-browser: its bundle id.
    int key = -1;
    // The keyword rules for a browser's pages.
    std::optional<BrowserPageJudge> pages;
};

// The verdict on one browser row's title.
struct Page {
    bool productive = false;
    int key = -1; // its site key, or the browser's bundle id
};

// A row of the day that an analysis counts. Bundle ids are compared as application indices.
struct Record {
    qint64 time = 0; // UTC milliseconds; differences are elapsed time
    int app = 0;
    bool productive = false;
    int key = -1; // the urge key: site key for a browser, else the bundle id
};

int digits(const char *text, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date (valid input only).
qint64 daysFromCivil(int year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146'097 + dayOfEra - 719'468;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The agent's own form, 2025-03-07T14:05:09Z, read straight from the bytes; any other
// ISO-8601 form goes through the general parser (a stamp without a zone reads as local time).
std::optional<qint64> parseStamp(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    const std::string_view s = *text;
    if (s.size() == 20 && s[4] == '-' && s[7] == '-' && s[10] == 'T' && s[13] == ':' &&
        s[16] == ':' && s[19] == 'Z') {
        const char *c = s.data();
        const int year = digits(c, 4), month = digits(c + 5, 2), day = digits(c + 8, 2);
        const int hour = digits(c + 11, 2), minute = digits(c + 14, 2), second = digits(c + 17, 2);
        if (year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month) &&
            hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59) {
            return ((daysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * kMinuteMs +
                   second * 1000LL;
        }
    }
    const QDateTime parsed = QDateTime::fromString(
        QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())), Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed.toMSecsSinceEpoch();
}

// The local clock for instants of one day. The UTC offset only changes at a daylight-saving
// change, so it is looked up once per quarter hour instead of for every row.
class LocalTime {
public:
    int offsetSeconds(qint64 utcMs) {
        const qint64 bucket = utcMs / (15 * kMinuteMs);
        if (bucket == m_lastBucket) {
            return m_lastOffset;
        }
        auto found = m_offsets.constFind(bucket);
        if (found == m_offsets.constEnd()) {
            found = m_offsets.insert(
                bucket, QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc());
        }
        m_lastBucket = bucket;
        m_lastOffset = *found;
        return m_lastOffset;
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
    qint64 m_lastBucket = std::numeric_limits<qint64>::min();
    int m_lastOffset = 0;
};

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The distinct applications, titles and keys of one analysis's rows.
class DayTables {
public:
    // The application of a bundle id, or -1 for NULL or empty.
    int app(std::optional<std::string_view> bundleId) {
        if (!bundleId || bundleId->empty()) {
            return -1;
        }
        // Rows come in runs of one application: try the last one before hashing.
        if (m_lastApp >= 0 && *bundleId == m_lastBundle) {
            return m_lastApp;
        }
        auto found = m_appsByBytes.find(*bundleId);
        if (found == m_appsByBytes.end()) {
            found =
                m_appsByBytes.emplace(std::string(*bundleId), addApp(fromUtf8(*bundleId))).first;
        }
        m_lastBundle.assign(*bundleId);
        m_lastApp = found->second;
        return m_lastApp;
    }

    const App &at(int app) const { return m_apps[static_cast<size_t>(app)]; }

    // The verdict and key of a row of `app` with `title` (NULL reads as empty).
    std::pair<bool, int> judge(int app, std::optional<std::string_view> title) {
        const App &entry = at(app);
        const std::string_view text = title.value_or(std::string_view());
        if (!entry.browser) {
            // Outside a browser the title only counts when it is one of the rewrite's labels.
            if (text == AgentBridgeService::kProductiveLabel) {
                return {true, entry.key};
            }
            if (text == AgentBridgeService::kDistractionLabel) {
                return {false, entry.key};
            }
            return {entry.productive, entry.key};
        }
        const Page page = this->page(app, text);
        return {page.productive, page.key};
    }

    // The breakdown's key of a row of `app`: its site for a browser, else its bundle id.
    int key(int app, std::optional<std::string_view> title) {
        const App &entry = at(app);
        return entry.browser ? page(app, title.value_or(std::string_view())).key : entry.key;
    }

    const QString &keyText(int key) const { return m_keys[key]; }

private:
    int addApp(const QString &bundleId) {
        // Two byte sequences can decode to the same text (invalid UTF-8): one application.
        if (const auto same = m_appsByText.constFind(bundleId); same != m_appsByText.constEnd()) {
            return *same;
        }
        App entry;
        entry.bundleId = bundleId;
        entry.system = AgentBridgeService::isSystemProcess(bundleId);
        entry.own = AgentBridgeService::looksLikeOwnApp(bundleId);
        entry.browser = AgentBridgeService::looksLikeBrowser(bundleId);
        entry.productive = AgentBridgeService::isProductive(bundleId, QString());
        entry.key = addKey(bundleId);
        if (entry.browser) {
            entry.pages.emplace(bundleId);
        }
        const int index = static_cast<int>(m_apps.size());
        m_apps.push_back(std::move(entry));
        m_appsByText.insert(bundleId, index);
        return index;
    }

    Page page(int app, std::string_view title) {
        const App &entry = at(app);
        const BrowserPageJudge::Page verdict = entry.pages->judge(title);
        Page page;
        page.productive = verdict.productive;
        page.key = verdict.siteKey != nullptr ? siteKey(verdict.siteKey) : entry.key;
        return page;
    }

    // The site keys are the rules' own constants: looked up by address, not by text.
    int siteKey(const char *key) {
        const auto found = m_siteKeys.find(key);
        if (found != m_siteKeys.end()) {
            return found->second;
        }
        const int index = addKey(QLatin1String(key));
        m_siteKeys.emplace(key, index);
        return index;
    }

    int addKey(const QString &text) {
        const auto found = m_keyIndex.constFind(text);
        if (found != m_keyIndex.constEnd()) {
            return *found;
        }
        m_keys.append(text);
        m_keyIndex.insert(text, static_cast<int>(m_keys.size() - 1));
        return static_cast<int>(m_keys.size() - 1);
    }

    std::vector<App> m_apps;
    BytesMap<int> m_appsByBytes;
    QHash<QString, int> m_appsByText;
    QStringList m_keys;
    QHash<QString, int> m_keyIndex;
    std::unordered_map<const char *, int> m_siteKeys;
    std::string m_lastBundle;
    int m_lastApp = -1;
};

// The times of a day's records, appended in order: 4 bytes each (milliseconds from the first
// time; a day's stamps lie within days of each other) in blocks that are never moved. On a heavy
// day a plain growing vector of 8-byte times costs more in fresh memory than the query.
class TimeLog {
public:
    void append(qint64 time) {
        if (m_size == 0) {
            m_base = time;
        }
        if (m_size % kBlock == 0) {
            m_blocks.push_back(std::make_unique<qint32[]>(kBlock));
        }
        const qint64 offset = std::clamp<qint64>(time - m_base, std::numeric_limits<qint32>::min(),
                                                 std::numeric_limits<qint32>::max());
        m_blocks.back()[m_size % kBlock] = static_cast<qint32>(offset);
        ++m_size;
    }
    qint64 at(size_t index) const { return m_base + m_blocks[index / kBlock][index % kBlock]; }
    size_t size() const { return m_size; }

private:
    static constexpr size_t kBlock = 16'384;
    std::vector<std::unique_ptr<qint32[]>> m_blocks;
    size_t m_size = 0;
    qint64 m_base = 0;
};

// Every column any analysis reads, in row order.
constexpr auto kDayRecordsSql = "SELECT timestamp, bundle_id, window_title FROM events WHERE "
                                "timestamp >= ? AND timestamp < ? ORDER BY timestamp ASC";

// Runs the day's query on a fresh read-only connection and hands each row to `visit`.
template <typename Visit>
void forEachDayRow(const QString &dbPath, const QString &sql, const AgentDayWindow &window,
                   Visit visit) {
    AgentDbConnection db = AgentDbConnection::open(dbPath, AgentDbConnection::Mode::ReadOnly,
                                                   AgentDbConnection::kWorkerBusyTimeoutMs);
    AgentDbStatement query = db.prepare(sql);
    query.bindText(1, window.start);
    query.bindText(2, window.end);
    while (query.step()) {
        visit(query);
    }
}

// Hands the day's records to `visit` in row order: rows with a parsable stamp and an
// application other than the desktop's own processes and this App. Records are not kept: on a
// heavy day, storing them costs more in fresh memory than the query costs. Returns the number
// of rows the query gave.
template <typename Visit>
qsizetype forEachDayRecord(const QString &dbPath, const AgentDayWindow &window, DayTables &tables,
                           Visit visit) {
    qsizetype rows = 0;
    forEachDayRow(dbPath, QString::fromLatin1(kDayRecordsSql), window,
                  [&](const AgentDbStatement &row) {
                      ++rows;
                      const int app = tables.app(row.columnUtf8(1));
                      if (app < 0 || tables.at(app).system || tables.at(app).own) {
                          return;
                      }
                      const std::optional<qint64> time = parseStamp(row.columnUtf8(0));
                      if (!time) {
                          return;
                      }
                      const auto [productive, key] = tables.judge(app, row.columnUtf8(2));
                      visit(Record{*time, app, productive, key});
                  });
    return rows;
}

// Elapsed time in minutes, truncated toward zero.
qint64 wholeMinutes(qint64 fromMs, qint64 toMs) {
    return (toMs - fromMs) / kMinuteMs;
}

int clampScore(double value) {
    return static_cast<int>(std::clamp(value, 0.0, 100.0));
}

// std::round takes halves away from zero.
int roundHalfAway(double value) {
    return static_cast<int>(std::round(value));
}

// The concentration leaks of a day, fed its records in row order.
class LeakCounter {
public:
    void add(const Record &current) {
        m_times.append(current.time);
        if (!m_previous) {
            m_previous = current;
            m_runStartTime = current.time;
            return;
        }
        if (current.app != m_previous->app) {
            if (m_previous->productive && !current.productive &&
                wholeMinutes(m_runStartTime, current.time) < 5) {
                ++m_boredom;
            }
            if (!current.productive) {
                m_distractionTimes.append(current.time);
                const auto key = static_cast<size_t>(current.key);
                if (key >= m_urgeCounts.size()) {
                    m_urgeCounts.resize(key + 1);
                }
                int &count = m_urgeCounts[key];
                if (count == 0) {
                    m_urgeKeys.push_back(current.key);
                }
                ++count;
            }
            m_runStartTime = current.time;
        }
        if (m_beforePrevious >= 0 && m_beforePrevious != m_previous->app &&
            m_previous->app != current.app && m_beforePrevious == current.app &&
            wholeMinutes(m_previous->time, current.time) <= 2 && !m_previous->productive) {
            ++m_external;
        }
        m_beforePrevious = m_previous->app;
        m_previous = current;
    }

    // `rows`: every row the day's query gave, counted or not.
    LeakDiagnosis finish(qsizetype rows, const DayTables &tables) const {
        const size_t n = m_times.size();
        if (rows < 10 || n < 10) {
            return {};
        }
        const qint64 middle = m_times.at(n / 2);
        int early = 0;
        for (size_t i = 0; i < m_distractionTimes.size(); ++i) {
            if (m_distractionTimes.at(i) < middle) {
                ++early;
            }
        }
        const int late = static_cast<int>(m_distractionTimes.size()) - early;

        const double ratio = early == 0 ? (late > 0 ? 2.0 : 0.0) : double(late) / double(early);
        int urgeCount = 0;
        int urgeKey = -1;
        for (const int key : m_urgeKeys) {
            if (m_urgeCounts[static_cast<size_t>(key)] > urgeCount) {
                urgeCount = m_urgeCounts[static_cast<size_t>(key)];
                urgeKey = key;
            }
        }

        const int boredomScore = clampScore(m_boredom * 10.0);
        const int energyScore = ratio > 1.5 ? clampScore(roundHalfAway(30.0 * ratio)) : 0;
        const int urgeScore = clampScore(urgeCount * 12.0);
        const int externalScore = clampScore(m_external * 15.0);

        QList<ConcentrationLeak> leaks;
        if (boredomScore > 15) {
            leaks.append({QStringLiteral("Boredom Leak"), QStringLiteral("yawn"), boredomScore,
                          QString::number(m_boredom) +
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
                          QStringLiteral("Checked ") +
                              AgentBridgeService::friendlyAppName(tables.keyText(urgeKey)) +
                              QLatin1Char(' ') + QString::number(urgeCount) +
                              QStringLiteral(" times today"),
                          QStringLiteral("The pull is real — sit with it for 30 seconds before "
                                         "switching.")});
        }
        if (externalScore > 15) {
            leaks.append({QStringLiteral("External Leak"), QStringLiteral("bell"), externalScore,
                          QString::number(m_external) +
                              QStringLiteral(" quick check-and-return patterns detected"),
                          QStringLiteral("Notifications are pulling you out. Silence them before "
                                         "deep work.")});
        }
        std::stable_sort(leaks.begin(), leaks.end(),
                         [](const ConcentrationLeak &a, const ConcentrationLeak &b) {
                             return a.score > b.score;
                         });

        LeakDiagnosis diagnosis;
        diagnosis.leaks = leaks;
        diagnosis.dominantLeak = leaks.isEmpty() ? QString() : leaks.first().type;
        return diagnosis;
    }

private:
    int m_boredom = 0;
    int m_external = 0;
    std::vector<int> m_urgeKeys;   // in the order first met
    std::vector<int> m_urgeCounts; // by key
    // Whether a distraction is early or late depends on the time of the middle record, known
    // only at the end: every record's time is kept, and the times of the distractions.
    TimeLog m_times;
    TimeLog m_distractionTimes;
    std::optional<Record> m_previous;
    int m_beforePrevious = -1; // application of record k - 2
    qint64 m_runStartTime = 0;
};

// The switches into each application or site of a day. Fed the rows of counted applications
// (neither this App nor a desktop process), stamped or not.
class BreakdownCounter {
public:
    void add(int app, std::optional<std::string_view> title, DayTables &tables) {
        if (m_previous >= 0 && m_previous != app) {
            const int key = tables.key(app, title);
            int &count = m_counts[key];
            if (count == 0) {
                m_keys.push_back(key);
            }
            ++count;
        }
        m_previous = app;
    }

    QList<DistractionBreakdownEntry> finish(const DayTables &tables) const {
        QList<DistractionBreakdownEntry> entries;
        entries.reserve(static_cast<qsizetype>(m_keys.size()));
        for (const int key : m_keys) {
            const QString &text = tables.keyText(key);
            entries.append({AgentBridgeService::friendlyAppName(text), text, m_counts.value(key),
                            AgentBridgeService::distractionCategory(text)});
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const DistractionBreakdownEntry &a,
                            const DistractionBreakdownEntry &b) { return a.count > b.count; });
        if (entries.size() > 10) {
            entries.resize(10);
        }
        return entries;
    }

private:
    std::vector<int> m_keys; // in the order first counted
    QHash<int, int> m_counts;
    int m_previous = -1;
};

// The day's uninterrupted runs in one application. This App counts as an application here;
// desktop processes do not end a run.
class BlockCounter {
public:
    // Whether a row of `app` can end the current run: the cheap tests, made before the row's
    // stamp is read (a row that goes on the current run needs no stamp).
    bool endsRun(int app, const DayTables &tables) const {
        return app != m_previousApp && !tables.at(app).system;
    }

    // A stamped row of `app`, for which endsRun held.
    void add(int app, qint64 time) {
        if (m_previousApp >= 0) {
            const qint64 length = wholeMinutes(m_previousTime, time);
            if (length > 1 && length <= 180) {
                m_blocks.push_back(Block{m_previousApp, length});
            }
        }
        m_previousApp = app;
        m_previousTime = time;
    }

    OffSessionFocusBlocks finish(const DayTables &tables) const {
        if (m_blocks.empty()) {
            return {};
        }
        std::vector<Block> blocks = m_blocks;
        std::stable_sort(blocks.begin(), blocks.end(),
                         [](const Block &a, const Block &b) { return a.minutes > b.minutes; });
        qint64 total = 0;
        for (const Block &block : blocks) {
            total += block.minutes;
        }
        OffSessionFocusBlocks result;
        result.bestBlockMin = static_cast<int>(blocks.front().minutes);
        result.bestBlockApp =
            AgentBridgeService::friendlyAppName(tables.at(blocks.front().app).bundleId);
        result.avgBlockMin = static_cast<int>(total / qint64(blocks.size()));
        result.totalBlocks = static_cast<int>(blocks.size());
        return result;
    }

private:
    struct Block {
        int app = 0;
        qint64 minutes = 0;
    };
    std::vector<Block> m_blocks;
    int m_previousApp = -1;
    qint64 m_previousTime = 0;
};

// The day's 24 local hours, fed its records in row order.
class HourCounter {
public:
    void add(const Record &record) {
        const int hour = m_local.hour(record.time);
        const size_t minuteKey = static_cast<size_t>(hour * 60 + m_local.minute(record.time));
        if (!m_seenMinutes[minuteKey]) {
            m_seenMinutes[minuteKey] = true;
            ++m_hours[hour].active;
        }
        if (m_previous) {
            if (record.app != m_previous->app) {
                ++m_hours[hour].switches;
            }
            spread(*m_previous, record.time);
        }
        m_previous = record;
    }

    QList<HourlyFocusRow> finish() {
        if (!m_previous) {
            return QList<HourlyFocusRow>(24);
        }
        spread(*m_previous, m_previous->time + kMinuteMs);
        QList<HourlyFocusRow> hours = m_hours;
        for (int hour = 0; hour < 24; ++hour) {
            HourlyFocusRow &row = hours[hour];
            // Whole minutes once per hour: rows seconds apart (title changes, quick switches)
            // each add their seconds instead of nothing.
            row.productive = static_cast<int>(m_productiveMs[hour] / kMinuteMs);
            row.distracted = static_cast<int>(m_distractedMs[hour] / kMinuteMs);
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

private:
    // A record's time runs until the next record's (at most an hour), so each is spread over
    // the local hours it covers when the next arrives.
    void spread(const Record &record, qint64 end) {
        qint64 t = record.time;
        const qint64 spanEnd = t + std::clamp<qint64>(end - record.time, 0, 60 * kMinuteMs);
        while (t < spanEnd) {
            const qint64 segmentEnd = std::min(m_local.nextHour(t), spanEnd);
            const int hour = m_local.hour(t);
            if (hour >= 0 && hour <= 23 && segmentEnd > t) {
                (record.productive ? m_productiveMs : m_distractedMs)[hour] += segmentEnd - t;
            }
            t = segmentEnd;
        }
    }

    QList<HourlyFocusRow> m_hours = QList<HourlyFocusRow>(24);
    std::array<qint64, 24> m_productiveMs{};
    std::array<qint64, 24> m_distractedMs{};
    LocalTime m_local;
    std::array<bool, 24 * 60> m_seenMinutes{};
    std::optional<Record> m_previous;
};

LeakDiagnosis diagnoseLeaks(const QString &path, const AgentDayWindow &window) {
    if (!QFileInfo::exists(path)) {
        return {};
    }
    DayTables tables;
    LeakCounter leaks;
    qsizetype rows = 0;
    try {
        rows = forEachDayRecord(path, window, tables,
                                [&](const Record &record) { leaks.add(record); });
    } catch (const std::exception &) {
        return {};
    }
    return leaks.finish(rows, tables);
}

QList<DistractionBreakdownEntry> distractionBreakdown(const QString &path,
                                                      const AgentDayWindow &window) {
    if (!QFileInfo::exists(path)) {
        return {};
    }
    DayTables tables;
    BreakdownCounter breakdown;
    try {
        forEachDayRow(path,
                      QStringLiteral("SELECT bundle_id, window_title FROM events WHERE timestamp "
                                     ">= ? AND timestamp < ? ORDER BY timestamp ASC"),
                      window, [&](const AgentDbStatement &row) {
                          const int app = tables.app(row.columnUtf8(0));
                          if (app < 0 || tables.at(app).system || tables.at(app).own) {
                              return;
                          }
                          breakdown.add(app, row.columnUtf8(1), tables);
                      });
    } catch (const std::exception &) {
        return {};
    }
    return breakdown.finish(tables);
}

OffSessionFocusBlocks focusBlocks(const QString &path, const AgentDayWindow &window) {
    if (!QFileInfo::exists(path)) {
        return {};
    }
    DayTables tables;
    BlockCounter blocks;
    try {
        forEachDayRow(
            path,
            QStringLiteral("SELECT timestamp, bundle_id FROM events WHERE timestamp >= ? AND "
                           "timestamp < ? ORDER BY timestamp ASC"),
            window, [&](const AgentDbStatement &row) {
                const int app = tables.app(row.columnUtf8(1));
                if (app < 0 || !blocks.endsRun(app, tables)) {
                    return;
                }
                if (const std::optional<qint64> time = parseStamp(row.columnUtf8(0))) {
                    blocks.add(app, *time);
                }
            });
    } catch (const std::exception &) {
        return {};
    }
    return blocks.finish(tables);
}

QList<HourlyFocusRow> hourlyBreakdown(const QString &path, const AgentDayWindow &window) {
    if (!QFileInfo::exists(path)) {
        return QList<HourlyFocusRow>(24);
    }
    DayTables tables;
    HourCounter hours;
    try {
        forEachDayRecord(path, window, tables, [&](const Record &record) { hours.add(record); });
    } catch (const std::exception &) {
        return QList<HourlyFocusRow>(24);
    }
    return hours.finish();
}

// All four over one read of the day: each row is looked up, stamped and judged once and handed
// to every analysis that counts it, each with the same filters as its own read above.
DayAnalyses allAnalyses(const QString &path, const AgentDayWindow &window) {
    if (!QFileInfo::exists(path)) {
        return {};
    }
    DayTables tables;
    LeakCounter leaks;
    BreakdownCounter breakdown;
    BlockCounter blocks;
    HourCounter hours;
    qsizetype rows = 0;
    try {
        forEachDayRow(path, QString::fromLatin1(kDayRecordsSql), window,
                      [&](const AgentDbStatement &row) {
                          ++rows;
                          const int app = tables.app(row.columnUtf8(1));
                          if (app < 0) {
                              return;
                          }
                          std::optional<std::optional<qint64>> stamp;
                          const auto time = [&] {
                              if (!stamp) {
                                  stamp = parseStamp(row.columnUtf8(0));
                              }
                              return *stamp;
                          };
                          if (blocks.endsRun(app, tables)) {
                              if (const std::optional<qint64> at = time()) {
                                  blocks.add(app, *at);
                              }
                          }
                          if (tables.at(app).system || tables.at(app).own) {
                              return;
                          }
                          breakdown.add(app, row.columnUtf8(2), tables);
                          const std::optional<qint64> at = time();
                          if (!at) {
                              return;
                          }
                          const auto [productive, key] = tables.judge(app, row.columnUtf8(2));
                          const Record record{*at, app, productive, key};
                          leaks.add(record);
                          hours.add(record);
                      });
    } catch (const std::exception &) {
        return {};
    }
    DayAnalyses result;
    result.leaks = leaks.finish(rows, tables);
    result.distractions = breakdown.finish(tables);
    result.blocks = blocks.finish(tables);
    result.hours = hours.finish();
    return result;
}
} // namespace

QCoro::Task<LeakDiagnosis> AgentBridgeService::diagnoseConcentrationLeaks(QDateTime day) {
    QFuture<LeakDiagnosis> work =
        QtConcurrent::run(&diagnoseLeaks, agentDbPath(), AgentDayWindow::of(day));
    const LeakDiagnosis result = co_await work;
    co_return result;
}

QCoro::Task<QList<DistractionBreakdownEntry>>
AgentBridgeService::getDistractionBreakdown(QDateTime day) {
    QFuture<QList<DistractionBreakdownEntry>> work =
        QtConcurrent::run(&distractionBreakdown, agentDbPath(), AgentDayWindow::of(day));
    const QList<DistractionBreakdownEntry> result = co_await work;
    co_return result;
}

QCoro::Task<OffSessionFocusBlocks> AgentBridgeService::getOffSessionFocusBlocks(QDateTime day) {
    QFuture<OffSessionFocusBlocks> work =
        QtConcurrent::run(&focusBlocks, agentDbPath(), AgentDayWindow::of(day));
    const OffSessionFocusBlocks result = co_await work;
    co_return result;
}

QCoro::Task<DayAnalyses> AgentBridgeService::analyseDay(QDateTime day) {
    QFuture<DayAnalyses> work =
        QtConcurrent::run(&allAnalyses, agentDbPath(), AgentDayWindow::of(day));
    const DayAnalyses result = co_await work;
    co_return result;
}

QCoro::Task<QList<HourlyFocusRow>> AgentBridgeService::getHourlyFocusBreakdown(QDateTime day) {
    QFuture<QList<HourlyFocusRow>> work =
        QtConcurrent::run(&hourlyBreakdown, agentDbPath(), AgentDayWindow::of(day));
    const QList<HourlyFocusRow> result = co_await work;
    co_return result;
}

} // namespace pelto::data
