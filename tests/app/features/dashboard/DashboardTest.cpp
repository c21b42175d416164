// The dashboard's rules as tables, and its controller over the real devbackend (behind the
// recording proxy, which holds back or refuses its reads on demand). Runs in Europe/Berlin, where
// 29 March 2026 has 23 hours and 25 October 2026 has 25.

#include "GatewayTestEnv.h"
#include "LogCapture.h"

#include "core/platform/FakeClock.h"
#include "core/services/supabase/SupabaseService.h"
#include "core/state/JsonVariant.h"
#include "features/dashboard/DashboardController.h"
#include "features/dashboard/DashboardRules.h"

#include <QTest>

#include <memory>
#include <vector>

using namespace pelto;
using dashboard::DashboardController;
using dashboard::DashboardPeriod;
using dashboard::DashboardRules;
using dashboard::DashboardState;
using dashboard::DayBucket;
using ojson = nlohmann::ordered_json;

Q_DECLARE_METATYPE(DashboardPeriod)

namespace {

// A session row as the test writes it: "status|started_at|elapsed|duration|ended_at", where an
// empty field is left out of the row ("-" for elapsed/duration as well).
ojson sessionRow(const QString &spec) {
    const QStringList f = spec.split(QLatin1Char('|'));
    ojson row = ojson::object();
    if (!f.value(0).isEmpty())
        row["status"] = f[0].toStdString();
    if (!f.value(1).isEmpty())
        row["started_at"] = f[1].toStdString();
    if (!f.value(2).isEmpty() && f[2] != QLatin1String("-"))
        row["elapsed_seconds"] = f[2].toLongLong();
    if (!f.value(3).isEmpty() && f[3] != QLatin1String("-"))
        row["duration_seconds"] = f[3].toLongLong();
    if (!f.value(4).isEmpty())
        row["ended_at"] = f[4].toStdString();
    return row;
}

// The length a row's session counts with: "elapsed_seconds", else "duration_seconds", as stored.
ojson lengthOf(const ojson &row) {
    for (const char *column : {"elapsed_seconds", "duration_seconds"}) {
        const auto it = row.find(column);
        if (it != row.end() && !it->is_null())
            return *it;
    }
    return nullptr;
}

QDateTime at(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

QList<qint64> bucketMinutes(const DashboardState &state) {
    QList<qint64> out;
    for (const DayBucket &bucket : state.dailyBuckets)
        out << bucket.minutes;
    return out;
}

} // namespace

class DashboardTest : public QObject {
    Q_OBJECT

    GatewayTestEnv m_env;

    // The user's rows in the backend, each given as sessionRow() reads it.
    void insert(ClientHarness &harness, const QStringList &specs) {
        ojson rows = ojson::array();
        for (const QString &spec : specs) {
            ojson row = sessionRow(spec);
            row["user_id"] = harness.userId().toStdString();
            rows.push_back(row);
        }
        if (!rows.empty())
            waitTask(harness.rest()->insert(QStringLiteral("deep_sessions"), rows));
    }

    static void settle(DashboardController &controller) {
        QTRY_VERIFY_WITH_TIMEOUT(controller.loadsInFlight() == 0, 30000);
    }

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }

    // --- Rules -----------------------------------------------------------------------------------

    void periodBounds_data() {
        QTest::addColumn<DashboardPeriod>("period");
        QTest::addColumn<QDate>("anchor");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("end");
        QTest::addRow("day") << DashboardPeriod::Day << QDate(2026, 1, 10) << QDate(2026, 1, 10)
                             << QDate(2026, 1, 11);
        QTest::addRow("week of 10 January") << DashboardPeriod::Week << QDate(2026, 1, 10)
                                            << QDate(2026, 1, 4) << QDate(2026, 1, 11);
        QTest::addRow("month over a year's turn") << DashboardPeriod::Month << QDate(2026, 1, 10)
                                                  << QDate(2025, 12, 12) << QDate(2026, 1, 11);
        QTest::addRow("week over the 23-hour day") << DashboardPeriod::Week << QDate(2026, 3, 31)
                                                   << QDate(2026, 3, 25) << QDate(2026, 4, 1);
        QTest::addRow("day of 25 hours") << DashboardPeriod::Day << QDate(2026, 10, 25)
                                         << QDate(2026, 10, 25) << QDate(2026, 10, 26);
        QTest::addRow("day of 23 hours") << DashboardPeriod::Day << QDate(2026, 3, 29)
                                         << QDate(2026, 3, 29) << QDate(2026, 3, 30);
    }
    void periodBounds() {
        QFETCH(DashboardPeriod, period);
        QFETCH(QDate, anchor);
        QFETCH(QDate, first);
        QFETCH(QDate, end);
        const DashboardRules::Bounds bounds = DashboardRules::periodBounds(period, anchor);
        QCOMPARE(bounds.first, first);
        QCOMPARE(bounds.end, end);
        const QList<DayBucket> buckets = DashboardRules::emptyBuckets(period, anchor);
        QCOMPARE(buckets.size(), period == DashboardPeriod::Day ? 24 : bounds.days());
        // Buckets begin at local midnights (or hours of the day), oldest first.
        QCOMPARE(buckets.first().date(), QDateTime(first, QTime(0, 0), Qt::LocalTime));
        QCOMPARE(buckets.last().day, anchor);
        // The hour the clocks skip still begins somewhere on its day.
        for (const DayBucket &bucket : buckets) {
            QVERIFY2(bucket.date().isValid(), qPrintable(QString::number(bucket.hour)));
            QCOMPARE(bucket.date().date(), bucket.day);
        }
    }

    void startOf_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QDateTime>("expected"); // as wall-clock fields; invalid for none
        const auto wall = [](int d, int h, int m, int ms = 0) {
            return QDateTime(QDate(2026, 3, d), QTime(h, m, 0, ms), Qt::UTC);
        };
        QTest::addRow("local text") << "completed|2026-03-28T10:05:00.123" << wall(28, 10, 5, 123);
        // Berlin has no 02:30 on 29 March; the text still names that hour.
        QTest::addRow("local text in the skipped hour")
            << "completed|2026-03-29T02:30:00" << wall(29, 2, 30);
        // 23:30 UTC is already the 29th in Berlin; the fields are not converted.
        QTest::addRow("UTC text") << "completed|2026-03-28T23:30:00Z" << wall(28, 23, 30);
        QTest::addRow("offset text keeps its own fields")
            << "completed|2026-03-28T23:30:00.000+05:00" << wall(28, 23, 30);
        QTest::addRow("microseconds and +00:00")
            << "completed|2026-03-28T07:00:00.123456+00:00" << wall(28, 7, 0, 123);
        QTest::addRow("not a date") << "completed|yesterday" << QDateTime();
        QTest::addRow("no start") << "completed|" << QDateTime();
    }
    void startOf() {
        QFETCH(QString, row);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> start = DashboardRules::startOf(sessionRow(row));
        QCOMPARE(start.value_or(QDateTime()), expected);
    }

    void sessionMinutes_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("minutes"); // -1: the row is refused
        QTest::addRow("119 s elapsed") << R"({"elapsed_seconds":119})" << qint64(1);
        QTest::addRow("duration without elapsed") << R"({"duration_seconds":1500})" << qint64(25);
        QTest::addRow("elapsed wins")
            << R"({"elapsed_seconds":60,"duration_seconds":1500})" << qint64(1);
        QTest::addRow("null elapsed falls back")
            << R"({"elapsed_seconds":null,"duration_seconds":600})" << qint64(10);
        QTest::addRow("neither") << R"({})" << qint64(0);
        QTest::addRow("beyond 64 bits saturates")
            << R"({"elapsed_seconds":18446744073709551615})" << qint64(153722867280912930);
        QTest::addRow("negative elapsed counts as none")
            << R"({"elapsed_seconds":-600,"duration_seconds":1500})" << qint64(0);
        QTest::addRow("text elapsed") << R"({"elapsed_seconds":"600"})" << qint64(-1);
        QTest::addRow("fraction") << R"({"elapsed_seconds":60.5})" << qint64(-1);
    }
    void sessionMinutes() {
        QFETCH(QString, json);
        QFETCH(qint64, minutes);
        const ojson row = ojson::parse(json.toStdString());
        if (minutes < 0) {
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, DashboardRules::sessionMinutes(row));
            return;
        }
        QCOMPARE(DashboardRules::sessionMinutes(row), minutes);
    }

    // A length no session can have is held to the time from its start to its end, or to now.
    void withPossibleLength_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("length"); // JSON of the counted length afterwards
        const QDateTime three = at(2026, 3, 29, 15);
        const QString start = QStringLiteral(R"("started_at":"2026-03-29T10:00:00.000")");
        QTest::addRow("2^62 s of a session running since 10:00")
            << "{" + start + R"(,"elapsed_seconds":4611686018427387904})" << three << "18000";
        QTest::addRow("2^62 s of a session that ended at 10:30")
            << "{" + start +
                   R"(,"ended_at":"2026-03-29T10:30:00.000","elapsed_seconds":4611686018427387904})"
            << three << "1800";
        QTest::addRow("beyond 64 bits")
            << "{" + start +
                   R"(,"ended_at":"2026-03-29T10:25:00.000","elapsed_seconds":18446744073709551615})"
            << three << "1500";
        QTest::addRow("a length within its span stays")
            << R"({"started_at":"2026-03-29T10:00:00.500","ended_at":"2026-03-29T10:25:00.000",)"
               R"("elapsed_seconds":1500,"duration_seconds":1500})"
            << three << "1500";
        QTest::addRow("the planned length when nothing elapsed is written")
            << "{" + start + R"(,"elapsed_seconds":null,"duration_seconds":4611686018427387904})"
            << at(2026, 3, 29, 10, 25) << "1500";
        QTest::addRow("negative") << "{" + start + R"(,"elapsed_seconds":-600})" << three << "0";
        QTest::addRow("ended before it started")
            << "{" + start + R"(,"ended_at":"2026-03-29T09:00:00.000","elapsed_seconds":1200})"
            << three << "0";
        QTest::addRow("starts after now")
            << R"({"started_at":"2026-03-29T16:00:00.000","elapsed_seconds":60})" << three << "0";
        QTest::addRow("no start") << R"({"elapsed_seconds":7200})" << three << "0";
        QTest::addRow("an unreadable start")
            << R"({"started_at":"yesterday","elapsed_seconds":7200})" << three << "0";
        // Berlin is two hours ahead of UTC on 29 March from 03:00: a text with an offset holds
        // either that instant or, from a backend that stores local texts as UTC, a local time.
        QTest::addRow("UTC text read as written")
            << R"({"started_at":"2026-03-29T10:00:00Z","elapsed_seconds":7200})"
            << at(2026, 3, 29, 11) << "3600";
        QTest::addRow("offset text read as its instant")
            << R"({"started_at":"2026-03-29T10:00:00+05:00","elapsed_seconds":9000})"
            << at(2026, 3, 29, 9) << "7200";
        QTest::addRow("no length") << "{" + start + "}" << three << "null";
        QTest::addRow("a text length is left for the load to refuse")
            << "{" + start + R"(,"elapsed_seconds":"600"})" << three << R"("600")";
    }
    void withPossibleLength() {
        QFETCH(QString, json);
        QFETCH(QDateTime, now);
        QFETCH(QString, length);
        const ojson row = ojson::parse(json.toStdString());
        const ojson bounded = DashboardRules::withPossibleLength(row, now);
        QCOMPARE(QString::fromStdString(lengthOf(bounded).dump()), length);
        // Nothing else of the row changes.
        for (const auto &[key, value] : row.items()) {
            if (key != "elapsed_seconds" && key != "duration_seconds")
                QCOMPARE(QString::fromStdString(bounded[key].dump()),
                         QString::fromStdString(value.dump()));
        }
    }

    void wrongTypesAreRefused_data() {
        QTest::addColumn<QString>("json");
        QTest::addRow("status") << R"([{"status":1,"started_at":"2026-03-28T10:00:00"}])";
        QTest::addRow("started_at") << R"([{"status":"cancelled","started_at":20260328}])";
        QTest::addRow("not a row") << R"([["completed"]])";
    }
    void wrongTypesAreRefused() {
        QFETCH(QString, json);
        const ojson parsed = ojson::parse(json.toStdString());
        const std::vector<ojson> rows(parsed.begin(), parsed.end());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 DashboardRules::aggregate(rows, DashboardPeriod::Week,
                                                           QDate(2026, 3, 29), QDate(2026, 3, 29)));
    }

    void streak_data() {
        QTest::addColumn<QList<int>>("daysAgo");
        QTest::addColumn<int>("streak");
        QTest::addRow("today, yesterday, three days ago") << QList<int>{0, 1, 3} << 2;
        QTest::addRow("only three and four days ago") << QList<int>{3, 4} << 0;
        QTest::addRow("two today") << QList<int>{0, 0} << 1;
        QTest::addRow("from yesterday") << QList<int>{1, 2, 3, 5} << 3;
        QTest::addRow("unsorted, over the 23-hour day") << QList<int>{2, 0, 1} << 3;
        QTest::addRow("a day after today neither counts nor breaks") << QList<int>{-1, 0, 1} << 2;
        QTest::addRow("none") << QList<int>{} << 0;
    }
    void streak() {
        QFETCH(QList<int>, daysAgo);
        QFETCH(int, streak);
        const QDate today(2026, 3, 30);
        QList<QDate> days;
        for (int ago : daysAgo)
            days << today.addDays(-ago);
        QCOMPARE(DashboardRules::streak(days, today), streak);
    }

    void stepAnchor_data() {
        QTest::addColumn<DashboardPeriod>("period");
        QTest::addColumn<QDateTime>("anchor");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QDateTime>("expected");
        QTest::addRow("day keeps the time over the 23-hour day")
            << DashboardPeriod::Day << at(2026, 3, 28, 14, 30) << 1 << at(2026, 3, 29, 14, 30);
        QTest::addRow("week back")
            << DashboardPeriod::Week << at(2026, 1, 10, 9) << -1 << at(2026, 1, 3, 9);
        QTest::addRow("31 January + 1 month, 2026")
            << DashboardPeriod::Month << at(2026, 1, 31, 9) << 1 << at(2026, 3, 3);
        QTest::addRow("31 January + 1 month, leap 2024")
            << DashboardPeriod::Month << at(2024, 1, 31, 9) << 1 << at(2024, 3, 2);
        QTest::addRow("January - 1 month")
            << DashboardPeriod::Month << at(2026, 1, 15, 9) << -1 << at(2025, 12, 15);
        QTest::addRow("December + 1 month")
            << DashboardPeriod::Month << at(2025, 12, 15, 9) << 1 << at(2026, 1, 15);
    }
    void stepAnchor() {
        QFETCH(DashboardPeriod, period);
        QFETCH(QDateTime, anchor);
        QFETCH(int, delta);
        QFETCH(QDateTime, expected);
        QCOMPARE(DashboardRules::stepAnchor(anchor, period, delta), expected);
    }

    void score_data() {
        QTest::addColumn<int>("completed");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("streak");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("label");
        QTest::addRow("72.5 rounds up") << 3 << 4 << 4 << 73 << "good";
        QTest::addRow("streak part stops at 30") << 3 << 4 << 10 << 83 << "excellent";
        QTest::addRow("all cancelled: the streak alone") << 0 << 3 << 2 << 10 << "building";
        QTest::addRow("no sessions") << 0 << 0 << 0 << 0 << "building";
        QTest::addRow("okay from 40") << 2 << 7 << 4 << 40 << "okay";
        QTest::addRow("all done, long streak") << 5 << 5 << 30 << 100 << "excellent";
    }
    void score() {
        QFETCH(int, completed);
        QFETCH(int, total);
        QFETCH(int, streak);
        QFETCH(int, score);
        QFETCH(QString, label);
        QCOMPARE(DashboardRules::score(completed, total, streak), score);
        QCOMPARE(DashboardRules::scoreLabel(score), label);
    }

    void bars_data() {
        QTest::addColumn<DashboardPeriod>("period");
        QTest::addColumn<QList<qint64>>("minutes");
        QTest::addColumn<QList<double>>("heights");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("current");
        QTest::addColumn<double>("spacing");
        // Anchor 29 March 2026 (a Sunday); now is 29 March 14:20.
        QList<qint64> dayMinutes(24, 0);
        dayMinutes[2] = 30; // the hour the clocks skip
        dayMinutes[9] = 90;
        dayMinutes[14] = 1;
        QList<double> dayHeights(24, 0.0);
        dayHeights[2] = 12;
        dayHeights[9] = 36;
        dayHeights[14] = 4;
        QStringList dayLabels(24);
        dayLabels[0] = "12a";
        dayLabels[6] = "6a";
        dayLabels[12] = "12p";
        dayLabels[18] = "6p";
        QTest::addRow("day") << DashboardPeriod::Day << dayMinutes << dayHeights << dayLabels << 14
                             << 0.5;
        QTest::addRow("week") << DashboardPeriod::Week << QList<qint64>{0, 45, 0, 0, 10, 0, 5}
                              << QList<double>{2, 36, 2, 2, 8, 2, 4}
                              << QStringList{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"} << 6
                              << 2.0;
        QList<qint64> monthMinutes(30, 0);
        monthMinutes[0] = 20;
        QList<double> monthHeights(30, 2.0);
        monthHeights[0] = 36;
        // 28 February to 29 March: labels on days 1, 6, 11, ... only.
        QStringList monthLabels(30);
        monthLabels[1] = "1";
        monthLabels[6] = "6";
        monthLabels[11] = "11";
        monthLabels[16] = "16";
        monthLabels[21] = "21";
        monthLabels[26] = "26";
        QTest::addRow("month") << DashboardPeriod::Month << monthMinutes << monthHeights
                               << monthLabels << 29 << 0.5;
    }
    void bars() {
        QFETCH(DashboardPeriod, period);
        QFETCH(QList<qint64>, minutes);
        QFETCH(QList<double>, heights);
        QFETCH(QStringList, labels);
        QFETCH(int, current);
        QFETCH(double, spacing);
        DashboardState state;
        state.selectedPeriod = period;
        state.anchorDate = at(2026, 3, 29, 8);
        state.dailyBuckets = DashboardRules::emptyBuckets(period, state.anchorDate.date());
        for (int i = 0; i < minutes.size(); ++i)
            state.dailyBuckets[i].minutes = minutes[i];
        const dashboard::DashboardView view =
            DashboardRules::present(state, at(2026, 3, 29, 14, 20));
        QList<double> gotHeights;
        QStringList gotLabels;
        int gotCurrent = -1;
        for (int i = 0; i < view.bars.size(); ++i) {
            gotHeights << view.bars[i].height;
            gotLabels << view.bars[i].label;
            if (view.bars[i].current) {
                QCOMPARE(gotCurrent, -1);
                gotCurrent = i;
            }
        }
        QCOMPARE(gotHeights, heights);
        QCOMPARE(gotLabels, labels);
        QCOMPARE(gotCurrent, current);
        QCOMPARE(view.barSpacing, spacing);
    }

    void texts_data() {
        QTest::addColumn<DashboardPeriod>("period");
        QTest::addColumn<QDateTime>("anchor");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::addRow("today") << DashboardPeriod::Day << at(2026, 12, 7, 8) << "Today, Dec 7"
                               << "TODAY";
        QTest::addRow("yesterday") << DashboardPeriod::Day << at(2026, 12, 6) << "Yesterday, Dec 6"
                                   << "YESTERDAY, DEC 6";
        QTest::addRow("an older day") << DashboardPeriod::Day << at(2026, 12, 4) << "Friday, Dec 4"
                                      << "FRIDAY, DEC 4";
        QTest::addRow("this week")
            << DashboardPeriod::Week << at(2026, 12, 7, 8) << "Dec 1 \u2013 Dec 7"
            << "THIS WEEK";
        QTest::addRow("a week back")
            << DashboardPeriod::Week << at(2026, 11, 30, 8) << "Nov 24 \u2013 Nov 30"
            << "NOV 24 \u2013 NOV 30";
        QTest::addRow("this month")
            << DashboardPeriod::Month << at(2026, 12, 7, 8) << "Nov 8 \u2013 Dec 7"
            << "THIS MONTH";
    }
    void texts() {
        QFETCH(DashboardPeriod, period);
        QFETCH(QDateTime, anchor);
        QFETCH(QString, label);
        QFETCH(QString, caption);
        DashboardState state;
        state.selectedPeriod = period;
        state.anchorDate = anchor;
        const dashboard::DashboardView view = DashboardRules::present(state, at(2026, 12, 7, 10));
        QCOMPARE(view.periodLabel, label);
        QCOMPARE(view.caption, caption);
        QCOMPARE(view.isCurrentPeriod, anchor.date() == QDate(2026, 12, 7));
    }

    // The figures' texts from a state's sessions and numbers.
    void figureTexts_data() {
        QTest::addColumn<QString>("sessions"); // JSON array of rows
        QTest::addColumn<int>("streak");
        QTest::addColumn<qint64>("best");
        QTest::addColumn<double>("avg");
        QTest::addColumn<QStringList>("expected"); // summary, analysis, longest, average, score
        QTest::addColumn<QStringList>("lines");    // "completed|title|length" of the listed rows
        QTest::addRow("no sessions")
            << "[]" << 0 << qint64(0) << 0.0
            << QStringList{"🦊 No sessions yet", "No sessions yet", "0m", "0m", "0 building"}
            << QStringList{};
        QTest::addRow("three of four, five-day streak")
            << R"([{"status":"completed","intention":"Write","elapsed_seconds":8100},
                   {"status":"cancelled","duration_seconds":1500},
                   {"status":"completed","intention":"","elapsed_seconds":59},
                   {"status":"completed"}])"
            << 5 << qint64(135) << 29.5
            << QStringList{"3 of 4 completed · 5-day streak", "3 of 4 sessions completed", "2h 15m",
                           "30m", "78 good"}
            << QStringList{"1|Write|2h 15m", "0|Deep Session|25m", "1|Deep Session|0m",
                           "1|Deep Session|0m"};
        QTest::addRow("all cancelled, streak of one not shown")
            << R"([{"status":"cancelled"},{"status":"cancelled"},{}])" << 1 << qint64(60) << 0.0
            << QStringList{"0 of 3 completed", "0 of 3 sessions completed", "1h 0m", "0m",
                           "5 building"}
            << QStringList{"0|Deep Session|0m", "0|Deep Session|0m", "0|Deep Session|0m"};
        QTest::addRow("only the first five are listed")
            << R"([{"status":"completed","elapsed_seconds":60},{"status":"completed"},
                   {"status":"completed"},{"status":"completed"},{"status":"completed"},
                   {"status":"completed","intention":"sixth"}])"
            << 0 << qint64(1) << 0.4
            << QStringList{"6 of 6 completed", "6 of 6 sessions completed", "1m", "0m", "70 good"}
            << QStringList{"1|Deep Session|1m", "1|Deep Session|0m", "1|Deep Session|0m",
                           "1|Deep Session|0m", "1|Deep Session|0m"};
    }
    void figureTexts() {
        QFETCH(QString, sessions);
        QFETCH(int, streak);
        QFETCH(qint64, best);
        QFETCH(double, avg);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, lines);
        DashboardState state;
        state.anchorDate = at(2026, 3, 29, 8);
        const ojson rows = ojson::parse(sessions.toStdString());
        for (const ojson &row : rows)
            state.sessions.append(state::toVariantMap(row));
        state.streak = streak;
        state.personalBestMinutes = best;
        state.avgSessionMinutes = avg;
        const dashboard::DashboardView view = DashboardRules::present(state, at(2026, 3, 29, 9));
        QCOMPARE((QStringList{view.summary, view.analysis, view.longest, view.average,
                              QStringLiteral("%1 %2").arg(view.score).arg(view.scoreLabel)}),
                 expected);
        QStringList got;
        for (const dashboard::DashboardSessionLine &line : view.sessionLines)
            got << QStringLiteral("%1|%2|%3").arg(int(line.completed)).arg(line.title, line.length);
        QCOMPARE(got, lines);
    }

    void weeklyBreakdown() {
        DashboardState state;
        state.selectedPeriod = DashboardPeriod::Week;
        state.anchorDate = at(2026, 3, 29, 8);
        state.dailyBuckets =
            DashboardRules::emptyBuckets(DashboardPeriod::Week, QDate(2026, 3, 29));
        state.dailyBuckets[1].minutes = 135;
        state.dailyBuckets[6].minutes = 45;
        dashboard::DashboardView view = DashboardRules::present(state, at(2026, 3, 29, 9));
        QVERIFY(view.showBreakdown);
        QStringList got;
        for (const auto &line : view.breakdown)
            got << QStringLiteral("%1 %2 %3").arg(line.weekday).arg(line.fraction).arg(line.value);
        QCOMPARE(got, (QStringList{"Mon 0 \u2014", "Tue 1 2h 15m", "Wed 0 \u2014", "Thu 0 \u2014",
                                   "Fri 0 \u2014", "Sat 0 \u2014", "Sun 0.333333 45m"}));
        // The other periods end the card after the completion bar.
        state.selectedPeriod = DashboardPeriod::Month;
        state.dailyBuckets =
            DashboardRules::emptyBuckets(DashboardPeriod::Month, QDate(2026, 3, 29));
        view = DashboardRules::present(state, at(2026, 3, 29, 9));
        QVERIFY(!view.showBreakdown);
        QVERIFY(view.breakdown.isEmpty());
    }

    void prettyAppName_data() {
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::addRow("camel case") << "com.apple.ActivityMonitor"
                                    << "Activity Monitor"
                                    << "A";
        QTest::addRow("capitals in a row") << "com.microsoft.VSCode"
                                           << "VSCode"
                                           << "V";
        QTest::addRow("lower first") << "com.example.myApp"
                                     << "my App"
                                     << "M";
        QTest::addRow("linux desktop id") << "org.gnome.Terminal"
                                          << "Terminal"
                                          << "T";
        QTest::addRow("no dot") << "firefox-esr"
                                << "firefox-esr"
                                << "F";
        QTest::addRow("trailing dot") << "com.example."
                                      << ""
                                      << "?";
        QTest::addRow("digit before capital") << "org.kde.k3B"
                                              << "k3B"
                                              << "K";
        QTest::addRow("emoji") << "org.example.🦊Fox"
                               << "🦊Fox"
                               << "🦊";
    }
    void prettyAppName() {
        QFETCH(QString, bundleId);
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(DashboardRules::prettyAppName(bundleId), name);
        QCOMPARE(DashboardRules::appInitial(bundleId), initial);
    }

    // --- Controller over the devbackend ----------------------------------------------------------

    // The figures of one load over the user's backend rows, at a fixed present.
    void aggregation_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<DashboardPeriod>("period");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<qint64>>("figures"); // deep work, best, streak, sessions
        QTest::addColumn<double>("avg");
        QTest::addColumn<QList<qint64>>("buckets"); // minutes per bucket; day view: hours 0..23

        QList<qint64> none24(24, 0);
        QTest::addRow("week: minutes, statuses and the best of all rows")
            << at(2026, 3, 29, 15) << DashboardPeriod::Week
            << QStringList{"completed|2026-03-29T10:00:00.000|119",
                           "completed|2026-03-27T08:00:00.000|-|1500",
                           "completed|2026-03-26T08:00:00.000",
                           "cancelled|2026-03-28T09:00:00.000|3000",
                           "completed|2026-03-20T09:00:00.000|3600",
                           "completed||7200"}
            // Without a start nothing bounds a row's length: it counts none, also for the best.
            << QList<qint64>{26, 60, 1, 4} << 26.0 / 3 << QList<qint64>{0, 0, 0, 0, 25, 0, 1};
        // The period is [first 00:00, end 00:00) by the texts' own fields: a start at the first
        // instant is inside, one at the end is not; a UTC text counts on the day it names.
        QTest::addRow("week: midnight bounds and both text forms")
            << at(2026, 3, 29, 15) << DashboardPeriod::Week
            << QStringList{"completed|2026-03-23T00:00:00.000|600",
                           "completed|2026-03-22T23:59:59.999|600",
                           "completed|2026-03-28T23:30:00Z|1200",
                           "completed|2026-03-29T00:00:00+00:00|300",
                           "completed|2026-03-30T00:00:00.000|900"}
            << QList<qint64>{35, 20, 2, 3} << 35.0 / 3 << QList<qint64>{10, 0, 0, 0, 0, 20, 5};
        QList<qint64> dstHours = none24;
        dstHours[1] = 10;
        dstHours[2] = 15; // the hour Berlin skips on this day
        dstHours[3] = 1;
        dstHours[23] = 2;
        QTest::addRow("day of 23 hours: hour buckets by the texts' hours")
            << at(2026, 3, 29, 23, 59) << DashboardPeriod::Day
            << QStringList{"completed|2026-03-29T01:59:00.000|600",
                           "completed|2026-03-29T02:30:00Z|900",
                           "completed|2026-03-29T03:00:00Z|60",
                           // Starts after the present moment: its end, not now, bounds it.
                           "completed|2026-03-29T23:59:59.000|120|-|2026-03-30T00:01:59.000",
                           "completed|2026-03-28T02:30:00.000|6000",
                           "cancelled|2026-03-29T12:00:00.000|600"}
            << QList<qint64>{28, 100, 2, 5} << 7.0 << dstHours;
        QList<qint64> fallHours = none24;
        fallHours[2] = 50;
        QTest::addRow("day of 25 hours: both 2 o'clocks in one bucket")
            << at(2026, 10, 25, 18) << DashboardPeriod::Day
            << QStringList{"completed|2026-10-25T02:10:00.000+02:00|1500",
                           "completed|2026-10-25T02:10:00.000+01:00|1500"}
            << QList<qint64>{50, 25, 1, 2} << 25.0 << fallHours;
        QList<qint64> month(30, 0);
        month[0] = 5;
        month[29] = 40;
        QTest::addRow("month over the spring change")
            << at(2026, 3, 29, 12) << DashboardPeriod::Month
            << QStringList{"completed|2026-03-29T09:00:00.000|2400",
                           "completed|2026-02-28T00:00:00.000|300",
                           "completed|2026-02-27T23:00:00.000|300"}
            << QList<qint64>{45, 40, 1, 2} << 22.5 << month;
        // A hand-edited row of -600 s once made the sum wrap to the largest figure.
        QTest::addRow("week: a negative length counts as none")
            << at(2026, 3, 29, 15) << DashboardPeriod::Week
            << QStringList{"completed|2026-03-29T10:00:00.000|-600",
                           "completed|2026-03-28T10:00:00.000|1200"}
            << QList<qint64>{20, 20, 2, 2} << 10.0 << QList<qint64>{0, 0, 0, 0, 0, 20, 0};
        QTest::addRow("no rows: zero buckets")
            << at(2026, 3, 29, 12) << DashboardPeriod::Week << QStringList{}
            << QList<qint64>{0, 0, 0, 0} << 0.0 << QList<qint64>(7, 0);
    }
    void aggregation() {
        QFETCH(QDateTime, now);
        QFETCH(DashboardPeriod, period);
        QFETCH(QStringList, rows);
        QFETCH(QList<qint64>, figures);
        QFETCH(double, avg);
        QFETCH(QList<qint64>, buckets);

        auto harness = m_env.signedInClient();
        auto service = m_env.service(harness.get());
        insert(*harness, rows);
        platform::FakeClock clock(now);
        DashboardController controller(service.get(), &clock);
        controller.setSelectedPeriod(period);
        settle(controller);

        const DashboardState &state = controller.state();
        QVERIFY(!state.loadFailed);
        QCOMPARE(state.selectedPeriod, period);
        QCOMPARE((QList<qint64>{state.deepWorkMinutes, state.personalBestMinutes, state.streak,
                                state.sessions.size()}),
                 figures);
        QVERIFY(qFuzzyCompare(state.avgSessionMinutes + 1, avg + 1));
        QCOMPARE(bucketMinutes(state), buckets);
        // Sessions keep the backend's order: newest start first.
        for (qsizetype i = 1; i < state.sessions.size(); ++i) {
            QVERIFY(state.sessions[i - 1].toMap().value("started_at").toString() >=
                    state.sessions[i].toMap().value("started_at").toString());
        }
    }

    // Rows with lengths no session can have (2^62 seconds once showed "1281023894007608h 10m")
    // count what their sessions can have lasted, in the figures, the chart and the list.
    void impossibleLengths() {
        auto harness = m_env.signedInClient();
        auto service = m_env.service(harness.get());
        insert(*harness,
               {"completed|2026-03-29T14:00:00.000|4611686018427387904",
                "completed|2026-03-29T10:00:00.000|4611686018427387904|-|"
                "2026-03-29T10:45:00.000",
                "cancelled|2026-03-29T09:00:00.000|4611686018427387904",
                "completed|2026-03-29T08:00:00.000|1200|-|2026-03-29T07:00:00.000",
                "completed|2026-03-28T08:00:00.000|-600", "completed||4611686018427387904"});
        platform::FakeClock clock(at(2026, 3, 29, 15, 30));
        DashboardController controller(service.get(), &clock);
        controller.setSelectedPeriod(DashboardPeriod::Day);
        settle(controller);

        const DashboardState &state = controller.state();
        QVERIFY(!state.loadFailed);
        QCOMPARE((QList<qint64>{state.deepWorkMinutes, state.personalBestMinutes, state.streak,
                                state.sessions.size()}),
                 (QList<qint64>{135, 90, 2, 4}));
        QList<qint64> hours(24, 0);
        hours[10] = 45;
        hours[14] = 90;
        QCOMPARE(bucketMinutes(state), hours);

        const dashboard::DashboardView view = controller.present(state);
        QCOMPARE((QStringList{view.deepWork, view.longest, view.average}),
                 (QStringList{"2h 15m", "1h 30m", "45m"}));
        QStringList lengths;
        for (const dashboard::DashboardSessionLine &line : view.sessionLines)
            lengths << line.length;
        QCOMPARE(lengths, (QStringList{"1h 30m", "45m", "6h 30m", "0m"}));
    }

    // A completed row without an end is held only to the time from its start to now; the
    // period it lands in and its bar still show no more hours than they hold.
    void aPeriodHoldsNoMoreThanItsHours_data() {
        QTest::addColumn<DashboardPeriod>("period");
        QTest::addColumn<qint64>("deepWork");
        QTest::addColumn<QString>("text");
        QTest::addRow("day") << DashboardPeriod::Day << qint64(24 * 60) << "24h 0m";
        QTest::addRow("week") << DashboardPeriod::Week << qint64(7 * 24 * 60) << "168h 0m";
    }
    void aPeriodHoldsNoMoreThanItsHours() {
        QFETCH(DashboardPeriod, period);
        QFETCH(qint64, deepWork);
        QFETCH(QString, text);
        auto harness = m_env.signedInClient();
        auto service = m_env.service(harness.get());
        insert(*harness, {"completed|2026-03-20T10:00:00.000|4611686018427387904",
                          "completed|2026-03-20T08:00:00.000|3600|-|2026-03-20T09:00:00.000"});
        platform::FakeClock clock(at(2026, 3, 29, 15, 30));
        DashboardController controller(service.get(), &clock);
        controller.setSelectedPeriod(period);
        controller.setAnchorDate(at(2026, 3, 20, 12));
        settle(controller);

        const DashboardState &state = controller.state();
        QVERIFY(!state.loadFailed);
        QCOMPARE(state.deepWorkMinutes, deepWork);
        qint64 tallest = 0;
        for (const DayBucket &bucket : state.dailyBuckets)
            tallest = std::max(tallest, bucket.minutes);
        QCOMPARE(tallest, qint64(24 * 60));
        QCOMPARE(controller.present(state).deepWork, text);
    }

    void signedOutShowsZeros() {
        auto harness = m_env.client();
        auto service = m_env.service(harness.get());
        platform::FakeClock clock(at(2026, 3, 29, 12));
        DashboardController controller(service.get(), &clock);
        controller.setSelectedPeriod(DashboardPeriod::Month);
        settle(controller);
        QCOMPARE(controller.state().dailyBuckets.size(), 30);
        QCOMPARE(bucketMinutes(controller.state()), QList<qint64>(30, 0));
        QVERIFY(controller.state().sessions.isEmpty());
        QVERIFY(!controller.state().loadFailed);
    }

    // Setters publish the new period or anchor at once (before any figures), clamped to now.
    void anchorMoves_data() {
        QTest::addColumn<DashboardPeriod>("period");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("step"); // 0: set `start` itself
        QTest::addColumn<QDateTime>("anchor");
        const QDateTime now = at(2026, 3, 2, 10);
        QTest::addRow("a future date is now")
            << DashboardPeriod::Week << at(2026, 3, 9) << 0 << now;
        QTest::addRow("31 January + 1 month lies ahead: now")
            << DashboardPeriod::Month << at(2026, 1, 31, 9) << 1 << now;
        QTest::addRow("31 December + 1 month")
            << DashboardPeriod::Month << at(2025, 12, 31, 9) << 1 << at(2026, 1, 31);
        QTest::addRow("a week back") << DashboardPeriod::Week << now << -1 << at(2026, 2, 23, 10);
        QTest::addRow("today + 1 day stays now") << DashboardPeriod::Day << now << 1 << now;
    }
    void anchorMoves() {
        QFETCH(DashboardPeriod, period);
        QFETCH(QDateTime, start);
        QFETCH(int, step);
        QFETCH(QDateTime, anchor);
        auto harness = m_env.client();
        auto service = m_env.service(harness.get());
        platform::FakeClock clock(at(2026, 3, 2, 10));
        DashboardController controller(service.get(), &clock);
        controller.setSelectedPeriod(period);
        controller.setAnchorDate(start);
        if (step != 0)
            controller.stepPeriod(step);
        QCOMPARE(controller.state().anchorDate, anchor);
        QCOMPARE(controller.state().selectedPeriod, period);
        settle(controller);
        QVERIFY(!controller.state().loading);
    }

    // A load that ends after a newer one changes nothing: here the older read, held back by the
    // proxy, belongs to the user signed in before.
    void staleLoadIsDropped() {
        auto harness = m_env.signedInClient();
        auto service = m_env.service(harness.get());
        insert(*harness, {"completed|2026-03-29T09:00:00.000|6000"});
        platform::FakeClock clock(at(2026, 3, 29, 12));
        const QString path = QStringLiteral("/rest/v1/deep_sessions");
        m_env.proxy->hold("GET", path);
        DashboardController controller(service.get(), &clock);
        QTRY_COMPARE_WITH_TIMEOUT(m_env.proxy->heldCount(), 1, 20000);
        m_env.proxy->passAll();

        BackendTestEnv::signUp(*harness);
        insert(*harness, {"completed|2026-03-28T09:00:00.000|600"});
        controller.reload();
        QTRY_COMPARE_WITH_TIMEOUT(controller.loadsInFlight(), 1, 20000);
        const DashboardState fresh = controller.state();
        QCOMPARE(fresh.deepWorkMinutes, 10);

        m_env.proxy->release();
        settle(controller);
        QCOMPARE(controller.state(), fresh);
    }

    // When the newest load fails, figures of another period or anchor become zeros (with the
    // new period's buckets); figures of the same period and anchor stay.
    void failedLoad_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("zeroed");
        QTest::addRow("period changed") << "period" << true;
        QTest::addRow("anchor moved to another day") << "anchor" << true;
        QTest::addRow("same period again") << "reload" << false;
    }
    void failedLoad() {
        QFETCH(QString, change);
        QFETCH(bool, zeroed);
        auto harness = m_env.signedInClient();
        auto service = m_env.service(harness.get());
        insert(*harness,
               {"completed|2026-03-29T09:00:00.000|1800", "completed|2026-03-28T09:00:00.000|600"});
        platform::FakeClock clock(at(2026, 3, 29, 12));
        DashboardController controller(service.get(), &clock);
        settle(controller);
        QCOMPARE(controller.state().deepWorkMinutes, 40);

        pelto::testing::LogCapture log;
        m_env.proxy->refuse("GET", QStringLiteral("/rest/v1/deep_sessions"));
        if (change == QLatin1String("period"))
            controller.setSelectedPeriod(DashboardPeriod::Day);
        else if (change == QLatin1String("anchor"))
            controller.stepPeriod(-1);
        else
            controller.reload();
        settle(controller);
        m_env.proxy->passAll();

        const DashboardState &state = controller.state();
        QVERIFY(state.loadFailed);
        QVERIFY(!state.loading);
        QCOMPARE(log.lines().filter("Ostrel: Failed to load dashboard data: ").size(), 1);
        if (zeroed) {
            QCOMPARE(state.deepWorkMinutes, 0);
            QCOMPARE(state.streak, 0);
            QVERIFY(state.sessions.isEmpty());
            const int count = state.selectedPeriod == DashboardPeriod::Day ? 24 : 7;
            QCOMPARE(bucketMinutes(state), QList<qint64>(count, 0));
        } else {
            QCOMPARE(state.deepWorkMinutes, 40);
            QCOMPARE(state.streak, 2);
        }

        // The next good load clears the failure.
        controller.reload();
        settle(controller);
        QVERIFY(!controller.state().loadFailed);
    }
};

QTEST_GUILESS_MAIN(DashboardTest)
#include "DashboardTest.moc"
