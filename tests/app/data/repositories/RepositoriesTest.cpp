// The tracking repository over a real agent bridge (agent database from the fixture, fake
// clock) and the focus-score repository over a real App database.
#include "AgentDbFixture.h"
#include "BridgeTestSupport.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/FocusScoreDao.h"
#include "core/platform/FakeClock.h"
#include "core/platform/process/ServiceManager.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "data/repositories/FocusScoreRepositoryImpl.h"
#include "data/repositories/TrackingRepositoryImpl.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QtTest>

using namespace std::chrono_literals;
using namespace pelto;
using data::TrackingRepositoryImpl;
using domain::ActivityEvent;
using domain::AppCategory;

namespace {

const QDateTime kNow(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);

// A service manager whose health check waits until the test opens it, so a start of tracking
// can be caught half-way.
class GatedServiceManager : public QObject, public platform::ServiceManager {
    Q_OBJECT
public:
    QCoro::Task<QString> definitionPath() override { co_return QStringLiteral("/nonexistent"); }
    QCoro::Task<platform::CommandResult> unload() override { co_return {}; }
    QCoro::Task<platform::CommandResult> load(platform::ServiceDefinition) override {
        co_return {};
    }
    QCoro::Task<bool> isLoaded(platform::ServiceDefinition) override {
        co_await qCoro(this, &GatedServiceManager::opened);
        co_return true;
    }

signals:
    void opened();
};

} // namespace

class RepositoriesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testing::IsolatedHome> m_home;
    std::unique_ptr<testing::LogCapture> m_log;
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<GatedServiceManager> m_services;
    std::unique_ptr<data::AgentBridgeService> m_bridge;
    std::unique_ptr<testing::AgentDbFixture> m_db;
    QList<ActivityEvent> m_received;

    void insert(const QString &bundleId) {
        m_db->insert(kNow, QStringLiteral("appSwitch"), bundleId, QStringLiteral("t"));
    }

    QStringList receivedBundles() const {
        QStringList out;
        for (const ActivityEvent &event : m_received) {
            out << event.appBundleId;
        }
        return out;
    }

private slots:
    void init() {
        m_home = std::make_unique<testing::IsolatedHome>();
        m_log = std::make_unique<testing::LogCapture>();
        m_clock = std::make_unique<platform::FakeClock>(kNow.toLocalTime());
        m_services = std::make_unique<GatedServiceManager>();
        data::AgentBridgeService::Dependencies deps;
        deps.clock = m_clock.get();
        deps.services = m_services.get();
        deps.agentSearchDirs = {m_home->root()};
        m_bridge = std::make_unique<data::AgentBridgeService>(deps);
        m_db = std::make_unique<testing::AgentDbFixture>();
        m_received.clear();
    }

    void cleanup() {
        m_db.reset();
        m_bridge.reset();
        m_services.reset();
        m_clock.reset();
        m_log.reset();
        m_home.reset();
    }

    void categories_data() {
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<AppCategory>("category");
        QTest::addRow("mail") << "com.apple.mail" << AppCategory::work;
        QTest::addRow("chat for work") << "com.tinyspeck.slackmacgap" << AppCategory::work;
        QTest::addRow("terminal") << "org.gnome.Terminal" << AppCategory::work;
        QTest::addRow("music") << "com.apple.Music" << AppCategory::entertainment;
        QTest::addRow("tv") << "com.apple.TV" << AppCategory::entertainment;
        QTest::addRow("chat") << "com.hnc.Discord" << AppCategory::social;
        QTest::addRow("work keyword first") << "com.example.teams-music" << AppCategory::work;
        QTest::addRow("file manager") << "com.apple.finder" << AppCategory::unknown;
    }

    void categories() {
        QFETCH(QString, bundleId);
        QFETCH(AppCategory, category);
        QCOMPARE(TrackingRepositoryImpl::categorize(bundleId), category);
    }

    void eventsArriveCategorisedAndAStartTwiceSubscribesOnce() {
        TrackingRepositoryImpl repository(m_bridge.get());
        connect(&repository, &TrackingRepositoryImpl::activityStream, this,
                [this](const ActivityEvent &event) { m_received.append(event); });
        QCoro::waitFor(repository.startTracking());
        QCoro::waitFor(repository.startTracking());
        QCOMPARE(m_log->lines(QStringLiteral("TrackingRepo: ")).size(), 1);

        insert(QStringLiteral("com.apple.mail"));
        insert(QStringLiteral("com.spotify.client"));
        m_clock->advance(2s);
        QCOMPARE(receivedBundles(), (QStringList{"com.apple.mail", "com.spotify.client"}));
        QCOMPARE(m_received.at(0).category, AppCategory::work);
        QCOMPARE(m_received.at(1).category, AppCategory::entertainment);
        QCOMPARE(m_received.at(0).id, QStringLiteral("agent_1"));
    }

    void listenersStayAcrossStopAndStart() {
        TrackingRepositoryImpl repository(m_bridge.get());
        connect(&repository, &TrackingRepositoryImpl::activityStream, this,
                [this](const ActivityEvent &event) { m_received.append(event); });
        QCoro::waitFor(repository.startTracking());
        insert(QStringLiteral("org.first"));
        m_clock->advance(2s);

        QCoro::waitFor(repository.stopTracking());
        QCOMPARE(m_log->lines().last(),
                 QStringLiteral("AgentBridge: Polling stopped, DB disposed"));
        insert(QStringLiteral("org.while.stopped"));
        m_clock->advance(10s);
        QCOMPARE(receivedBundles(), QStringList{"org.first"});

        QCoro::waitFor(repository.startTracking());
        QCOMPARE(m_log->lines(QStringLiteral("TrackingRepo: ")).size(), 2);
        m_clock->advance(2s);
        QCOMPARE(receivedBundles(), (QStringList{"org.first", "org.while.stopped"}));
    }

    void aStopDuringTheStartLeavesNoSubscription() {
        // With consent the start waits for the health check, which the gate holds.
        QDir().mkpath(m_home->dataHome() + QStringLiteral("/pelto"));
        QFile(m_home->dataHome() + QStringLiteral("/pelto/.agent_enabled"))
            .open(QIODevice::WriteOnly);
        TrackingRepositoryImpl repository(m_bridge.get());
        connect(&repository, &TrackingRepositoryImpl::activityStream, this,
                [this](const ActivityEvent &event) { m_received.append(event); });

        QCoro::Task<void> start = repository.startTracking();
        QCoro::waitFor(repository.stopTracking());
        emit m_services->opened();
        QCoro::waitFor(std::move(start));

        insert(QStringLiteral("org.after.stop"));
        m_clock->advance(10s);
        QVERIFY(m_received.isEmpty());
        QVERIFY(m_log->lines(QStringLiteral("TrackingRepo: ")).isEmpty());

        // And a later start works as usual.
        QCoro::Task<void> again = repository.startTracking();
        emit m_services->opened();
        QCoro::waitFor(std::move(again));
        m_clock->advance(2s);
        QCOMPARE(receivedBundles(), QStringList{"org.after.stop"});
    }

    void nothingArrivesAfterDispose() {
        TrackingRepositoryImpl repository(m_bridge.get());
        connect(&repository, &TrackingRepositoryImpl::activityStream, this,
                [this](const ActivityEvent &event) { m_received.append(event); });
        QCoro::waitFor(repository.startTracking());
        repository.dispose();
        insert(QStringLiteral("org.late"));
        m_clock->advance(10s);
        QVERIFY(m_received.isEmpty());
        QCOMPARE(m_db->untakenIds().size(), 1);
    }

    void savedScoresAreRows() {
        db::AppDatabase database(m_home->root() + QStringLiteral("/pelto.db"));
        db::FocusScoreDao dao(&database);
        data::FocusScoreRepositoryImpl repository(&dao);
        const QDateTime at(QDate(2025, 3, 7), QTime(10, 5), Qt::UTC);
        QCoro::waitFor(repository.saveScore({at, 72, domain::FocusState::stable, 4, 30, 2}));
        QCoro::waitFor(repository.saveScore({at, 40, domain::FocusState::fragmented, 9, 120, 5}));
        const auto rows = QCoro::waitFor(dao.getScores(at.addSecs(-60), at.addSecs(60)));
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().score, 40);
        QCOMPARE(rows.front().state, QStringLiteral("fragmented"));
        QCOMPARE(rows.front().switchCount, 9);
        QCOMPARE(rows.front().socialSeconds, 120);
        QCOMPARE(rows.front().microSessionCount, 5);
        QCOMPARE(rows.front().timestamp, at);
    }
};

QTEST_GUILESS_MAIN(RepositoriesTest)
#include "RepositoriesTest.moc"
