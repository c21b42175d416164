// The start-up copy of the agent's waiting events into the App's own database.
#include "AgentDbFixture.h"
#include "BridgeTestSupport.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/ActivityDao.h"
#include "core/platform/FakeClock.h"
#include "data/datasources/agent/AgentBootstrap.h"
#include "data/datasources/agent/AgentBridgeService.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include <sqlite3.h>

using namespace pelto;
using data::AgentBootstrap;
using data::AgentBridgeService;
using testing::AgentDbFixture;
using testing::IsolatedHome;
using testing::LogCapture;

namespace {

const QDateTime kNow(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);

template <typename T> T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

QStringList agentIds(const QList<qint64> &rows) {
    QStringList ids;
    for (const qint64 row : rows)
        ids << QStringLiteral("agent_%1").arg(row);
    return ids;
}

// Runs SQL on the App's database file beside the App's own connection: a fault at the SQL level.
void execOn(const QString &path, const QString &sql) {
    sqlite3 *db = nullptr;
    QCOMPARE(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    QCOMPARE(rc, SQLITE_OK);
}

} // namespace

class AgentBootstrapTest : public QObject {
    Q_OBJECT

    std::unique_ptr<IsolatedHome> m_home;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<AgentBridgeService> m_bridge;
    std::unique_ptr<db::AppDatabase> m_db;
    std::unique_ptr<db::ActivityDao> m_dao;

private slots:
    void init() {
        m_home = std::make_unique<IsolatedHome>();
        m_log = std::make_unique<LogCapture>();
        m_clock = std::make_unique<platform::FakeClock>(kNow.toLocalTime());
        AgentBridgeService::Dependencies deps;
        deps.clock = m_clock.get();
        deps.agentSearchDirs = {m_home->root()};
        m_bridge = std::make_unique<AgentBridgeService>(deps);
        m_db = std::make_unique<db::AppDatabase>(m_home->root() + QStringLiteral("/pelto.db"));
        m_dao = std::make_unique<db::ActivityDao>(m_db.get(), m_clock.get());
    }

    void cleanup() {
        m_dao.reset();
        m_db.reset();
        m_bridge.reset();
        m_clock.reset();
        m_log.reset();
        m_home.reset();
    }

    // Every waiting row is taken and stored once; a row the App already holds is skipped with
    // its own line and the copy goes on.
    void copiesWaitingEventsAndSkipsStoredOnes() {
        AgentDbFixture agent;
        agent.insert(kNow.addSecs(-300), QStringLiteral("appSwitch"), QStringLiteral("code"),
                     QStringLiteral("main.cpp — Editor"));
        agent.insert(kNow.addSecs(-200), QStringLiteral("idle"), QStringLiteral("code"));
        agent.insert(kNow.addSecs(-100), QStringLiteral("appSwitch"), QStringLiteral("firefox"));

        db::ActivityEventsCompanion already;
        already.id = QStringLiteral("agent_2");
        already.timestamp = kNow.addSecs(-200);
        already.type = QStringLiteral("idleStart");
        already.appBundleId = QStringLiteral("code");
        await(m_dao->insertEvent(already));

        AgentBootstrap bootstrap(m_bridge.get(), m_dao.get());
        QCOMPARE(await(bootstrap.run()), 2);

        QVERIFY(agent.untakenIds().isEmpty());
        const QStringList lines = m_log->lines();
        QVERIFY(lines.contains(QStringLiteral("AgentBridge: Read 3 unsynced events")));
        const auto skipped = lines.filter(QStringLiteral("AgentBridge: Skipped event agent_2: "));
        QCOMPARE(skipped.size(), 1);
        QCOMPARE(lines.last(), QStringLiteral("AgentBridge: Backfilled 2 / 3 events"));

        QStringList stored;
        for (const db::ActivityEventRow &row : await(m_dao->getRecentEvents()))
            stored << QStringLiteral("%1|%2|%3|%4")
                          .arg(row.id, row.type, row.appBundleId,
                               row.windowTitle.value_or(QStringLiteral("<null>")));
        QCOMPARE(stored, (QStringList{
                             QStringLiteral("agent_3|appSwitch|firefox|<null>"),
                             QStringLiteral("agent_2|idleStart|code|<null>"),
                             QStringLiteral("agent_1|appSwitch|code|main.cpp — Editor"),
                         }));
    }

    // The App quits while the copy waits on a step (the agent check, a read, a batch): the copy
    // is deleted, and the step that finishes afterwards ends it without touching it. What was
    // not marked taken is still waiting for the next start.
    void aCopyDeletedOnItsWayEndsQuietly() {
        AgentDbFixture agent;
        for (int i = 0; i < 300; ++i)
            agent.insert(kNow.addSecs(-1000 + i), QStringLiteral("appSwitch"),
                         QStringLiteral("code"));

        auto bootstrap = std::make_unique<AgentBootstrap>(m_bridge.get(), m_dao.get());
        QCoro::Task<int> copying = bootstrap->run();
        bootstrap.reset();
        QCOMPARE(await(std::move(copying)), 0);
        QCOMPARE(agent.untakenIds().size(), 300);

        // A later start copies them all.
        AgentBootstrap next(m_bridge.get(), m_dao.get());
        QCOMPARE(await(next.run()), 300);
        QVERIFY(agent.untakenIds().isEmpty());
    }

    // The whole backlog is stored, 5,000 rows to a transaction; when one fails, the rows that
    // cannot be stored are found and skipped one by one and the rest is stored. A row the App
    // already holds (a copy cut short after storing, before marking) is skipped and taken; any
    // other skipped row stays waiting for the next start. The skipped rows of a batch are told
    // in one line, however many they are.
    void storesAllButTheRowsItCannot_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<qint64>>("held");    // already in activity_events
        QTest::addColumn<QList<qint64>>("refused"); // the App's database refuses these
        QTest::addColumn<bool>("brokenDatabase");   // the App's database cannot be opened
        QTest::addColumn<QList<qint64>>("skipped");
        QTest::addColumn<QList<qint64>>("untakenAfter");
        QTest::addColumn<QStringList>("skipLines"); // patterns, one per batch with skipped rows

        QTest::addRow("none held") << 1200 << QList<qint64>{} << QList<qint64>{} << false
                                   << QList<qint64>{} << QList<qint64>{} << QStringList{};
        QTest::addRow("held ids spread over the batch")
            << 1200 << QList<qint64>{1, 700, 701, 1200} << QList<qint64>{} << false
            << QList<qint64>{1, 700, 701, 1200} << QList<qint64>{}
            << QStringList{"^AgentBridge: Skipped 4 events: already stored \\(4: agent_1, "
                           "agent_700, …, agent_1200\\)$"};
        QTest::addRow("a backlog of several batches")
            << 12'001 << QList<qint64>{5000, 5001, 10'001} << QList<qint64>{} << false
            << QList<qint64>{5000, 5001, 10'001} << QList<qint64>{}
            << QStringList{"^AgentBridge: Skipped event agent_5000: already stored$",
                           "^AgentBridge: Skipped event agent_5001: already stored$",
                           "^AgentBridge: Skipped event agent_10001: already stored$"};
        QList<qint64> everyRow;
        for (qint64 id = 1; id <= 600; ++id)
            everyRow << id;
        QTest::addRow("a batch stored before, never marked")
            << 600 << everyRow << QList<qint64>{} << false << everyRow << QList<qint64>{}
            << QStringList{"^AgentBridge: Skipped 600 events: already stored \\(600: agent_1, "
                           "agent_2, …, agent_600\\)$"};
        QTest::addRow("refused rows stay waiting")
            << 40 << QList<qint64>{5} << QList<qint64>{3, 17, 40} << false
            << QList<qint64>{3, 5, 17, 40} << QList<qint64>{3, 17, 40}
            << QStringList{"^AgentBridge: Skipped 4 events: already stored \\(1: agent_5\\); "
                           "[^;]*refused by the test[^;]* \\(3: agent_3, agent_17, "
                           "agent_40\\)$"};
        QTest::addRow("a database that refuses everything keeps every row")
            << 3 << QList<qint64>{} << QList<qint64>{} << true << QList<qint64>{1, 2, 3}
            << QList<qint64>{1, 2, 3}
            << QStringList{"^AgentBridge: Skipped 3 events: [^;]+ \\(3: agent_1, agent_2, "
                           "agent_3\\)$"};
    }

    void storesAllButTheRowsItCannot() {
        QFETCH(int, rows);
        QFETCH(QList<qint64>, held);
        QFETCH(QList<qint64>, refused);
        QFETCH(bool, brokenDatabase);
        QFETCH(QList<qint64>, skipped);
        QFETCH(QList<qint64>, untakenAfter);
        QFETCH(QStringList, skipLines);

        AgentDbFixture agent;
        agent.begin();
        for (int i = 1; i <= rows; ++i) {
            agent.insert(kNow.addSecs(i - rows - 1), QStringLiteral("appSwitch"),
                         refused.contains(i) ? QStringLiteral("refused") : QStringLiteral("code"),
                         QStringLiteral("title %1").arg(i));
        }
        agent.commit();
        for (const qint64 id : held) {
            db::ActivityEventsCompanion row;
            row.id = QStringLiteral("agent_%1").arg(id);
            row.timestamp = kNow;
            row.type = QStringLiteral("appSwitch");
            row.appBundleId = QStringLiteral("earlier copy");
            await(m_dao->insertEvent(row));
        }
        if (!refused.isEmpty()) {
            execOn(m_db->filePath(),
                   QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON activity_events WHEN "
                                  "NEW.app_bundle_id = 'refused' BEGIN SELECT RAISE(ABORT, "
                                  "'refused by the test'); END"));
        }
        if (brokenDatabase) {
            // A file where the database's folder must be.
            QFile blocker(m_home->root() + QStringLiteral("/blocked"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            m_dao.reset();
            m_db = std::make_unique<db::AppDatabase>(m_home->root() +
                                                     QStringLiteral("/blocked/pelto.db"));
            m_dao = std::make_unique<db::ActivityDao>(m_db.get(), m_clock.get());
        }

        AgentBootstrap bootstrap(m_bridge.get(), m_dao.get());
        const int expectedStored = rows - int(skipped.size());
        QCOMPARE(await(bootstrap.run()), expectedStored);

        const QStringList lines = m_log->lines(QStringLiteral("AgentBridge: Skipped "));
        QCOMPARE(lines.size(), skipLines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QVERIFY2(QRegularExpression(skipLines.at(i)).match(lines.at(i)).hasMatch(),
                     qPrintable(lines.at(i)));
        QCOMPARE(
            m_log->lines().last(),
            QStringLiteral("AgentBridge: Backfilled %1 / %2 events").arg(expectedStored).arg(rows));
        QCOMPARE(agent.untakenIds(), untakenAfter);
        if (brokenDatabase)
            return;

        QSet<QString> stored;
        for (const db::ActivityEventRow &row : await(m_dao->getRecentEvents())) {
            if (row.appBundleId != QLatin1String("earlier copy"))
                stored.insert(row.id);
        }
        QCOMPARE(stored.size(), expectedStored);
        for (const QString &id : agentIds(skipped))
            QVERIFY2(!stored.contains(id), qPrintable(id));

        // Once the App takes them, the next start copies the rows that went back.
        if (!untakenAfter.isEmpty()) {
            execOn(m_db->filePath(), QStringLiteral("DROP TRIGGER refuse"));
            m_log->clear();
            QCOMPARE(await(bootstrap.run()), int(untakenAfter.size()));
            QVERIFY(agent.untakenIds().isEmpty());
        }
    }

    // The live stream, polling while the copy has not begun or is under way, leaves the rows
    // waiting at start-up to the copy and feeds tracking only with rows written afterwards: no
    // row reaches both, none is taken without being stored or passed on.
    void theLiveStreamLeavesTheBacklogToTheCopy() {
        AgentDbFixture agent;
        agent.begin();
        for (int i = 1; i <= 1200; ++i)
            agent.insert(kNow.addSecs(i - 1300), QStringLiteral("appSwitch"),
                         QStringLiteral("code"));
        agent.commit();
        AgentBootstrap bootstrap(m_bridge.get(), m_dao.get());

        QStringList streamed;
        auto stream = m_bridge->eventStream();
        connect(stream.get(), &data::AgentEventStream::eventReceived, this,
                [&streamed](const domain::ActivityEvent &event) { streamed << event.id; });
        stream->listen();
        m_clock->advance(std::chrono::seconds(2));
        QVERIFY(streamed.isEmpty());
        QCOMPARE(agent.untakenIds().size(), 1200);

        agent.insert(kNow, QStringLiteral("appSwitch"), QStringLiteral("firefox"));
        m_clock->advance(std::chrono::seconds(2));
        QCOMPARE(streamed, QStringList{"agent_1201"});

        QCOMPARE(await(bootstrap.run()), 1200);
        agent.insert(kNow.addSecs(1), QStringLiteral("appSwitch"), QStringLiteral("code"));
        m_clock->advance(std::chrono::seconds(2));
        QCOMPARE(streamed, (QStringList{"agent_1201", "agent_1202"}));
        QVERIFY(agent.untakenIds().isEmpty());

        QSet<QString> stored;
        for (const db::ActivityEventRow &row : await(m_dao->getRecentEvents()))
            stored.insert(row.id);
        QCOMPARE(stored.size(), 1200);
        QVERIFY(!stored.contains(QStringLiteral("agent_1201")));
        QVERIFY(stored.contains(QStringLiteral("agent_1200")));
    }

    // Nothing waiting (or no agent database at all) stores nothing and says nothing more.
    void nothingWaitingStoresNothing() {
        AgentBootstrap bootstrap(m_bridge.get(), m_dao.get());
        QCOMPARE(await(bootstrap.run()), 0);
        QVERIFY(m_log->lines().filter(QStringLiteral("Backfilled")).isEmpty());
        QVERIFY(await(m_dao->getRecentEvents()).empty());
    }
};

QTEST_GUILESS_MAIN(AgentBootstrapTest)
#include "AgentBootstrapTest.moc"
