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
