// The four day analyses over agent databases built by the fixture, in Europe/Berlin so days
// with a daylight-saving change can be checked.
#include "AgentDbFixture.h"
#include "BridgeTestSupport.h"

#include "data/datasources/agent/AgentBridgeService.h"
#include "data/datasources/agent/AgentDayWindow.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace pelto;
using data::AgentBridgeService;
using testing::AgentDbFixture;
using testing::IsolatedHome;

namespace {

const QString kEditor = QStringLiteral("com.microsoft.VSCode");
const QString kChat = QStringLiteral("com.hnc.Discord");
const QString kBrowser = QStringLiteral("firefox");

// "2025-03-07 10:00:00" in local time, or "Z:2025-10-26T00:30:00" in UTC.
QDateTime moment(const QString &text) {
    if (text.startsWith(QLatin1String("Z:"))) {
        return QDateTime::fromString(text.mid(2) + QLatin1Char('Z'), Qt::ISODate);
    }
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Each row is "when|bundle id|title"; "E", "C" and "B" stand for an editor, a chat application
// and a browser; a bare time of day is on 7 March 2025.
void insertRows(AgentDbFixture &db, const QStringList &rows) {
    db.begin();
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1Char('|'));
        QString when = parts.at(0);
        if (when.size() == 8) {
            when = QStringLiteral("2025-03-07 ") + when;
        }
        QString bundle = parts.value(1);
        if (bundle == QLatin1String("E")) {
            bundle = kEditor;
        } else if (bundle == QLatin1String("C")) {
            bundle = kChat;
        } else if (bundle == QLatin1String("B")) {
            bundle = kBrowser;
        }
        const std::optional<QString> title =
            parts.size() > 2 ? std::optional<QString>(parts.at(2)) : std::nullopt;
        const QDateTime at = moment(when);
        QVERIFY2(at.isValid(), qPrintable(row));
        db.insert(at, QStringLiteral("appSwitch"),
                  bundle.isEmpty() ? std::nullopt : std::optional<QString>(bundle), title);
    }
    db.commit();
}

QStringList describe(const data::LeakDiagnosis &diagnosis) {
    QStringList out;
    for (const data::ConcentrationLeak &leak : diagnosis.leaks) {
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(leak.type)
                   .arg(leak.score)
                   .arg(leak.evidence, leak.icon);
    }
    return out;
}

const QDateTime kDay(QDate(2025, 3, 7), QTime(15, 0));

template <typename T> T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// The four analyses each from its own read, as the one-read path must give them.
data::DayAnalyses separately(AgentBridgeService &bridge, const QDateTime &day) {
    data::DayAnalyses out;
    out.leaks = await(bridge.diagnoseConcentrationLeaks(day));
    out.distractions = await(bridge.getDistractionBreakdown(day));
    out.blocks = await(bridge.getOffSessionFocusBlocks(day));
    out.hours = await(bridge.getHourlyFocusBreakdown(day));
    return out;
}

} // namespace

class DayAnalysesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<IsolatedHome> m_home;
    std::unique_ptr<AgentDbFixture> m_db;
    std::unique_ptr<AgentBridgeService> m_bridge;

private slots:
    void initTestCase() { QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Berlin")); }

    void init() {
        m_home = std::make_unique<IsolatedHome>();
        m_db = std::make_unique<AgentDbFixture>();
        AgentBridgeService::Dependencies deps;
        deps.agentSearchDirs = {m_home->root()};
        m_bridge = std::make_unique<AgentBridgeService>(deps);
    }

    void cleanup() {
        m_bridge.reset();
        m_db.reset();
        m_home.reset();
    }

    void dayBounds_data() {
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addRow("winter") << kDay << "2025-03-06T23:00:00.000Z"
                                << "2025-03-07T23:00:00.000Z";
        // 86,400 s after local midnight: 01:00 on the next day after the clock went forward...
        QTest::addRow("clock forward")
            << QDateTime(QDate(2025, 3, 30), QTime(12, 0)) << "2025-03-29T23:00:00.000Z"
            << "2025-03-30T23:00:00.000Z";
        // ...and 23:00 on the day it went back.
        QTest::addRow("clock back")
            << QDateTime(QDate(2025, 10, 26), QTime(23, 59)) << "2025-10-25T22:00:00.000Z"
            << "2025-10-26T22:00:00.000Z";
    }

    void dayBounds() {
        QFETCH(QDateTime, day);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QCOMPARE(data::AgentDayWindow::of(day), (data::AgentDayWindow{start, end}));
    }

    void missingDatabaseGivesEmptyResults() {
        m_db.reset();
        QFile::remove(m_bridge->agentDbPath());
        QCOMPARE(await(m_bridge->diagnoseConcentrationLeaks(kDay)), data::LeakDiagnosis());
        QVERIFY(await(m_bridge->getDistractionBreakdown(kDay)).isEmpty());
        QCOMPARE(await(m_bridge->getOffSessionFocusBlocks(kDay)), data::OffSessionFocusBlocks());
        QCOMPARE(await(m_bridge->getHourlyFocusBreakdown(kDay)), QList<data::HourlyFocusRow>(24));
        QCOMPARE(await(m_bridge->analyseDay(kDay)), data::DayAnalyses());
    }

    void unreadableDatabaseGivesEmptyResults() {
        m_db->exec(QStringLiteral("DROP TABLE events"));
        QCOMPARE(await(m_bridge->diagnoseConcentrationLeaks(kDay)), data::LeakDiagnosis());
        QVERIFY(await(m_bridge->getDistractionBreakdown(kDay)).isEmpty());
        QCOMPARE(await(m_bridge->getOffSessionFocusBlocks(kDay)), data::OffSessionFocusBlocks());
        QCOMPARE(await(m_bridge->getHourlyFocusBreakdown(kDay)), QList<data::HourlyFocusRow>(24));
        QCOMPARE(await(m_bridge->analyseDay(kDay)), data::DayAnalyses());
    }

    void leaks_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("leaks");
        QTest::addColumn<QString>("dominant");

        const QStringList pad{"10:30:00|E", "10:31:00|E", "10:32:00|E",
                              "10:33:00|E", "10:34:00|E", "10:35:00|E"};
        QTest::addRow("nine rows")
            << QStringList{"09:00:00|E", "09:01:00|C", "09:02:00|E", "09:03:00|C", "09:04:00|E",
                           "09:05:00|C", "09:06:00|E", "09:07:00|C", "09:08:00|E"}
            << QStringList{} << "";
        QTest::addRow("ten rows, two of them this App")
            << QStringList{"09:00:00|E",
                           "09:01:00|C",
                           "09:02:00|E",
                           "09:03:00|C",
                           "09:04:00|E",
                           "09:05:00|C",
                           "09:06:00|E",
                           "09:07:00|C",
                           "09:08:00|org.quillfen.pelto",
                           "09:09:00|org.quillfen.pelto"}
            << QStringList{} << "";
        QTest::addRow("left work after 4:59")
            << QStringList{"10:00:00|E", "10:04:59|C", "10:10:00|E", "10:14:59|C"} + pad
            << QStringList{"Urge Leak|24|Checked Discord 2 times today|magnet",
                           "Boredom Leak|20|2 times you left productive work within 5 min|yawn"}
            << "Urge Leak";
        QTest::addRow("left work after 5:00")
            << QStringList{"10:00:00|E", "10:05:00|C", "10:10:00|E", "10:15:00|C"} + pad
            << QStringList{"Urge Leak|24|Checked Discord 2 times today|magnet"} << "Urge Leak";
        QTest::addRow("two check-and-returns within 2:59")
            << QStringList{"09:58:00|E", "10:00:00|B|YouTube - music video", "10:02:59|E",
                           "10:10:00|B|YouTube - music video", "10:12:59|E"} +
                   pad.mid(0, 5)
            << QStringList{"External Leak|30|2 quick check-and-return patterns detected|bell",
                           "Urge Leak|24|Checked YouTube 2 times today|magnet"}
            << "External Leak";
        QTest::addRow("one return after 3:00 leaves one pattern, at the threshold")
            << QStringList{"09:58:00|E", "10:00:00|B|YouTube - music video", "10:02:59|E",
                           "10:10:00|B|YouTube - music video", "10:13:00|E"} +
                   pad.mid(0, 5)
            << QStringList{"Urge Leak|24|Checked YouTube 2 times today|magnet"} << "Urge Leak";
        QTest::addRow("two early and five late distractions")
            << QStringList{"09:00:00|E", "09:10:00|C", "09:20:00|E", "09:30:00|C", "09:40:00|E",
                           "09:50:00|E", "10:00:00|E", "10:10:00|E", "10:20:00|C", "10:30:00|E",
                           "10:40:00|C", "10:50:00|E", "11:00:00|C", "11:10:00|E", "11:20:00|C",
                           "11:30:00|E", "11:40:00|C"}
            << QStringList{"Urge Leak|84|Checked Discord 7 times today|magnet",
                           "Energy Leak|75|150% more distractions in later hours|battery"}
            << "Urge Leak";
        QTest::addRow("none early and one late")
            << QStringList{"09:00:00|E", "09:10:00|E", "09:20:00|E", "09:30:00|E", "09:40:00|E",
                           "09:50:00|E", "10:00:00|E", "10:10:00|E", "10:20:00|E", "10:30:00|C"}
            << QStringList{"Energy Leak|60|100% more distractions in later hours|battery"}
            << "Energy Leak";
        QTest::addRow("equal urges: the site met first")
            << QStringList{"09:00:00|E", "09:10:00|B|Reddit - r/cpp",
                           "09:20:00|E", "09:30:00|B|YouTube - music",
                           "09:40:00|E", "09:50:00|B|Reddit - r/qt",
                           "10:00:00|E", "10:10:00|B|YouTube - live",
                           "10:20:00|E", "10:30:00|B|reddit front page",
                           "10:40:00|E", "10:50:00|B|YouTube - cats",
                           "11:00:00|E"}
            << QStringList{"Urge Leak|36|Checked Reddit 3 times today|magnet"} << "Urge Leak";
        QTest::addRow("equal scores keep the order boredom, external")
            << QStringList{"09:00:00|E", "09:01:00|C", "09:02:00|E", "09:03:00|C", "09:04:00|E",
                           "09:05:00|C", "09:20:00|E", "09:21:00|E", "09:22:00|E", "09:23:00|E"}
            << QStringList{"Urge Leak|36|Checked Discord 3 times today|magnet",
                           "Boredom Leak|30|3 times you left productive work within 5 min|yawn",
                           "External Leak|30|2 quick check-and-return patterns detected|bell"}
            << "Urge Leak";
        QTest::addRow("desktop processes and rows without an application are left out")
            << QStringList{"10:00:00|E", "10:01:00|org.gnome.Shell",
                           "10:04:59|C", "10:05:30|xfce4-panel",
                           "10:10:00|E", "10:14:59|C",
                           "10:15:00|",  "10:20:00|com.apple.dock"} +
                   pad
            << QStringList{"Urge Leak|24|Checked Discord 2 times today|magnet",
                           "Boredom Leak|20|2 times you left productive work within 5 min|yawn"}
            << "Urge Leak";
    }

    void leaks() {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, leaks);
        QFETCH(QString, dominant);
        insertRows(*m_db, rows);
        const data::LeakDiagnosis diagnosis = await(m_bridge->diagnoseConcentrationLeaks(kDay));
        QCOMPARE(describe(diagnosis), leaks);
        QCOMPARE(diagnosis.dominantLeak, dominant);
        QCOMPARE(await(m_bridge->analyseDay(kDay)), separately(*m_bridge, kDay));
    }

    void leakTipsAreFixedPerType() {
        insertRows(*m_db, {"09:00:00|E", "09:01:00|C", "09:02:00|E", "09:03:00|C", "09:04:00|E",
                           "09:05:00|C", "09:20:00|E", "09:21:00|E", "09:22:00|E", "09:23:00|E"});
        QStringList tips;
        for (const auto &leak : await(m_bridge->diagnoseConcentrationLeaks(kDay)).leaks) {
            tips << leak.tip;
        }
        QCOMPARE(tips, (QStringList{
                           "The pull is real — sit with it for 30 seconds before switching.",
                           "Task too easy? Try a harder angle or set a time constraint.",
                           "Notifications are pulling you out. Silence them before deep work."}));
    }

    void breakdown_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("entries");

        QTest::addRow("switches into each application")
            << QStringList{"09:00:00|com.example.a", "09:10:00|com.example.b",
                           "09:20:00|com.example.a", "09:30:00|com.example.c",
                           "09:40:00|com.example.a"}
            << QStringList{"A|com.example.a|2|Other", "B|com.example.b|1|Other",
                           "C|com.example.c|1|Other"};
        QTest::addRow("a site change inside one browser is no switch")
            << QStringList{"09:00:00|B|YouTube - video", "09:10:00|B|GitHub - pull request"}
            << QStringList{};
        QTest::addRow("a switch into a browser counts its site")
            << QStringList{"09:00:00|E", "09:10:00|B|YouTube - video", "09:20:00|E",
                           "09:30:00|B|my bank"}
            << QStringList{"YouTube|_site:YouTube|1|Social Media",
                           "VS Code|" + kEditor + "|1|Productivity", "firefox|firefox|1|Browsing"};
        QTest::addRow("skipped rows keep the previous application")
            << QStringList{"09:00:00|E",     "09:05:00|org.quillfen.pelto",
                           "09:06:00|dunst", "09:07:00|",
                           "09:10:00|E",     "09:20:00|C"}
            << QStringList{"Discord|" + kChat + "|1|Messaging"};
    }

    void breakdown() {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, entries);
        insertRows(*m_db, rows);
        QStringList got;
        for (const auto &entry : await(m_bridge->getDistractionBreakdown(kDay))) {
            got << QStringLiteral("%1|%2|%3|%4")
                       .arg(entry.app, entry.bundleId)
                       .arg(entry.count)
                       .arg(entry.category);
        }
        QCOMPARE(got, entries);
        QCOMPARE(await(m_bridge->analyseDay(kDay)), separately(*m_bridge, kDay));
    }

    void breakdownKeepsTheTenMostSwitchedInto() {
        QStringList rows;
        QTime time(8, 0);
        // Twelve applications, the later ones switched into more often.
        for (int app = 0; app < 12; ++app) {
            for (int n = 0; n <= app; ++n) {
                rows << time.toString(QStringLiteral("HH:mm:ss")) +
                            QStringLiteral("|org.app.a%1").arg(app);
                time = time.addSecs(30);
                rows << time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("|E");
                time = time.addSecs(30);
            }
        }
        insertRows(*m_db, rows);
        const auto entries = await(m_bridge->getDistractionBreakdown(kDay));
        QCOMPARE(entries.size(), 10);
        QCOMPARE(entries.first().bundleId, kEditor);
        QCOMPARE(entries.at(1).bundleId, QStringLiteral("org.app.a11"));
        QCOMPARE(entries.last().bundleId, QStringLiteral("org.app.a3"));
    }

    void blocks_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("expected"); // best|app|average|total

        QTest::addRow("a run with a window change, then a switch")
            << QStringList{"09:00:00|E", "09:20:00|E", "09:40:00|E", "10:05:30|C"}
            << "65|VS Code|65|1";
        QTest::addRow("1:59 is no block") << QStringList{"09:00:00|E", "09:01:59|C"} << "0||0|0";
        QTest::addRow("2:00 is a block")
            << QStringList{"09:00:00|E", "09:02:00|C"} << "2|VS Code|2|1";
        QTest::addRow("180 minutes is a block")
            << QStringList{"09:00:00|E", "12:00:00|C"} << "180|VS Code|180|1";
        QTest::addRow("181 minutes is none") << QStringList{"09:00:00|E", "12:01:00|C"} << "0||0|0";
        QTest::addRow("equal lengths: the earlier block")
            << QStringList{"09:00:00|com.example.first", "09:30:00|com.example.second",
                           "10:15:00|com.example.third", "11:00:00|com.example.fourth"}
            << "45|Second|40|3";
        QTest::addRow("this App ends a run and makes its own")
            << QStringList{"09:00:00|E", "09:10:00|org.quillfen.pelto", "09:30:00|C", "09:31:00|E"}
            << "20|Pelto|15|2";
        QTest::addRow("desktop processes do not end a run")
            << QStringList{"09:00:00|E", "09:10:00|org.gnome.Shell", "09:30:00|C"}
            << "30|VS Code|30|1";
    }

    void blocks() {
        QFETCH(QStringList, rows);
        QFETCH(QString, expected);
        insertRows(*m_db, rows);
        const auto blocks = await(m_bridge->getOffSessionFocusBlocks(kDay));
        QCOMPARE(QStringLiteral("%1|%2|%3|%4")
                     .arg(blocks.bestBlockMin)
                     .arg(blocks.bestBlockApp)
                     .arg(blocks.avgBlockMin)
                     .arg(blocks.totalBlocks),
                 expected);
        QCOMPARE(await(m_bridge->analyseDay(kDay)), separately(*m_bridge, kDay));
    }

    // A day older than a day has its titles replaced by the rewrite's labels; the analyses
    // must count it as they did before.
    void rewrittenTitlesKeepTheirVerdict() {
        insertRows(*m_db,
                   {"09:00:00|B|Fix crash · Pull Request #12 · GitHub", "09:02:00|B|Song - YouTube",
                    "09:03:00|E", "09:05:00|C", "09:06:00|B|Fix crash · Pull Request #12 · GitHub",
                    "09:08:00|E", "09:09:00|B|Song - YouTube", "09:10:00|C", "09:11:00|E",
                    "09:12:00|B|Song - YouTube", "09:13:00|E"});
        const QList<data::HourlyFocusRow> hours = await(m_bridge->getHourlyFocusBreakdown(kDay));
        const QStringList leaks = describe(await(m_bridge->diagnoseConcentrationLeaks(kDay)));
        QVERIFY(hours.at(9).productive > 0);
        QVERIFY(hours.at(9).distracted > 0);

        QCoro::waitFor(m_bridge->cleanupSensitiveTitles());
        QCOMPARE(m_db->count(QStringLiteral("window_title = 'productive'")), 2);
        QCOMPARE(m_db->count(QStringLiteral("window_title = 'distraction'")), 3);
        QCOMPARE(await(m_bridge->getHourlyFocusBreakdown(kDay)), hours);
        QCOMPARE(describe(await(m_bridge->diagnoseConcentrationLeaks(kDay))), leaks);
    }

    // A day of every kind of row the analyses treat differently, in one read and in four: the
    // same four results.
    void oneReadGivesTheSameAsFourReads() {
        static const char *const kBundles[] = {"com.microsoft.VSCode",
                                               "firefox",
                                               "com.hnc.Discord",
                                               "org.gnome.Shell",
                                               "org.quillfen.pelto",
                                               "org.gnome.Terminal",
                                               "chromium",
                                               "com.spotify.client"};
        static const char *const kTitles[] = {"main.cpp",
                                              "Song - YouTube",
                                              "Fix crash · Pull Request #12 · GitHub",
                                              "r/cpp - Reddit",
                                              "productive",
                                              "distraction",
                                              "",
                                              "Inbox (3) - Gmail"};
        m_db->begin();
        QDateTime at(QDate(2025, 3, 7), QTime(1, 0));
        quint32 seed = 7;
        const auto next = [&seed](quint32 range) {
            seed = seed * 1'103'515'245u + 12'345u;
            return (seed >> 16) % range;
        };
        for (int i = 0; i < 1500; ++i) {
            // Mostly short steps, now and then a long stretch in one place; the last rows fall
            // on the next day.
            at = at.addSecs(next(50) == 0 ? 60 * (2 + next(59)) : 5 + next(25));
            const quint32 kind = next(40);
            const QString bundle = QString::fromLatin1(kBundles[next(8)]);
            const std::optional<QString> title =
                next(6) == 0 ? std::nullopt
                             : std::optional<QString>(QString::fromUtf8(kTitles[next(8)]));
            if (kind == 0) {
                m_db->insert(at, QStringLiteral("appSwitch"), std::nullopt, title);
            } else if (kind == 1) {
                m_db->insert(at, QStringLiteral("appSwitch"), QString(), title);
            } else if (kind == 2) {
                // Inside the day's window as text, but no time: only the breakdown counts it.
                m_db->insertStamp(at.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm")) +
                                      QStringLiteral(":xxZ"),
                                  QStringLiteral("appSwitch"), bundle, title);
            } else if (kind == 3) {
                // Another ISO-8601 form the agent does not write.
                m_db->insertStamp(at.toOffsetFromUtc(3600).toString(Qt::ISODateWithMs),
                                  QStringLiteral("appSwitch"), bundle, title);
            } else {
                m_db->insert(at, QStringLiteral("appSwitch"), bundle, title);
            }
        }
        m_db->commit();

        const data::DayAnalyses four = separately(*m_bridge, kDay);
        // The fixture reaches every analysis.
        QVERIFY(!four.leaks.leaks.isEmpty());
        QVERIFY(four.distractions.size() >= 5);
        QVERIFY(four.blocks.totalBlocks > 10);
        QVERIFY(four.hours.at(12).switches > 0);
        QCOMPARE(await(m_bridge->analyseDay(kDay)), four);
        // A day without rows.
        const QDateTime before(QDate(2025, 3, 1), QTime(12, 0));
        QCOMPARE(await(m_bridge->analyseDay(before)), separately(*m_bridge, before));
    }

    void hourly_data() {
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("hours"); // "hour:productive,distracted,active,switches"

        QTest::addRow("one record")
            << kDay << QStringList{"09:15:30|E"} << QStringList{"9:1,0,1,0"};
        QTest::addRow("09:58 and 10:03") << kDay << QStringList{"09:58:00|E", "10:03:00|C"}
                                         << QStringList{"9:1,0,1,0", "10:1,0,1,1"};
        QTest::addRow("a span into an hour without events")
            << kDay << QStringList{"09:30:00|E", "11:30:00|E"}
            << QStringList{"9:1,0,1,0", "10:30,0,0,0", "11:1,0,1,0"};
        // Time is summed in seconds per hour: rows less than a minute apart count.
        QStringList quick;
        for (int i = 0; i < 60; ++i)
            quick << QStringLiteral("10:%1:%2|E")
                         .arg(i / 3, 2, 10, QLatin1Char('0'))
                         .arg((i % 3) * 20, 2, 10, QLatin1Char('0'));
        QTest::addRow("title changes 20 seconds apart")
            << kDay << quick << QStringList{"10:20,0,20,0"};
        QStringList switching;
        for (int minute = 0; minute < 10; ++minute)
            switching << QStringLiteral("11:%1:00|E").arg(minute, 2, 10, QLatin1Char('0'))
                      << QStringLiteral("11:%1:30|C").arg(minute, 2, 10, QLatin1Char('0'));
        QTest::addRow("switches every 30 seconds")
            << kDay << switching << QStringList{"11:5,5,10,19"};
        QTest::addRow("distracted time")
            << kDay << QStringList{"14:00:00|C", "14:20:00|E", "14:40:00|C", "14:50:00|E"}
            << QStringList{"14:2,2,4,3"};
        QTest::addRow("rows of other days are outside")
            << kDay
            << QStringList{"2025-03-06 23:59:59|E", "2025-03-07 00:00:00|C",
                           "2025-03-08 00:00:00|E"}
            << QStringList{"0:0,1,1,0"};
        QTest::addRow("clock forward: the window reaches 01:00 of the next day")
            << QDateTime(QDate(2025, 3, 30), QTime(12, 0))
            << QStringList{"2025-03-30 00:10:00|E", "2025-03-30 01:30:00|C",
                           "2025-03-30 03:30:00|C", "2025-03-31 00:40:00|E",
                           "2025-03-31 01:10:00|E"}
            << QStringList{"0:2,0,2,1", "1:0,1,1,1", "3:0,1,1,0", "4:0,30,0,0"};
        QTest::addRow("clock back: the hour 2 twice, the window ends at 23:00")
            << QDateTime(QDate(2025, 10, 26), QTime(12, 0))
            << QStringList{"Z:2025-10-26T00:30:00|E", "Z:2025-10-26T01:30:00|E",
                           "2025-10-26 22:30:00|C", "2025-10-26 23:30:00|E"}
            << QStringList{"2:1,0,1,0", "3:30,0,0,0", "22:0,1,1,1"};
    }

    void hourly() {
        QFETCH(QDateTime, day);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, hours);
        insertRows(*m_db, rows);
        QList<data::HourlyFocusRow> expected(24);
        for (const QString &hour : hours) {
            const QStringList parts = hour.split(QLatin1Char(':'));
            const QStringList values = parts.at(1).split(QLatin1Char(','));
            expected[parts.at(0).toInt()] = {values.at(0).toInt(), values.at(1).toInt(),
                                             values.at(2).toInt(), values.at(3).toInt()};
        }
        const QList<data::HourlyFocusRow> got = await(m_bridge->getHourlyFocusBreakdown(day));
        for (int h = 0; h < 24; ++h) {
            QVERIFY2(got.at(h) == expected.at(h), qPrintable(QStringLiteral("hour %1: %2,%3,%4,%5")
                                                                 .arg(h)
                                                                 .arg(got.at(h).productive)
                                                                 .arg(got.at(h).distracted)
                                                                 .arg(got.at(h).active)
                                                                 .arg(got.at(h).switches)));
        }
        QCOMPARE(await(m_bridge->analyseDay(day)), separately(*m_bridge, day));
    }
};

QTEST_GUILESS_MAIN(DayAnalysesTest)
#include "DayAnalysesTest.moc"
