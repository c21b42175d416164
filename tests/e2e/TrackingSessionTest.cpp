// End to end: the real agent under Xvfb and openbox, the real devbackend on loopback and the App
// library through its registry, for one signed-in user. Consent installs the agent and tracking
// listens to it; a one-minute deep-work session runs while two windows take turns in front; the
// switches the agent records reach the session's count, the session completes into its local row
// and its backend row with its device events, and the five-minute focus score lands in pelto.db
// and in the backend.
//
// Time: the App runs on a FakeClock that starts at the real time (the backend's token expiry runs
// on real time), so the session's seconds, its 30-second progress and the score tick move only
// when the test advances it. The agent and the bridge's 2-second poll run on real time: the bridge
// comes through AppRegistryOptions::agentBridge with the real clock, as the App builds it, so the
// agent's rows arrive on their own while the session's time stands still. The slots run in order
// and share one timeline.
#include "AgentDbFixture.h"
#include "BackendTestEnv.h"
#include "BridgeTestSupport.h"
#include "FakeHost.h"
#include "OtherAppWindows.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/database/daos/FocusScoreDao.h"
#include "core/di/AppRegistry.h"
#include "core/platform/FakeClock.h"
#include "core/platform/network/FakeConnectivityMonitor.h"
#include "core/platform/process/FallbackServiceManager.h"
#include "core/platform/process/ProcessCommandRunner.h"
#include "core/services/backend/RestQuery.h"
#include "core/services/tracking/TrackingService.h"
#include "data/datasources/agent/AgentBridgeService.h"
#include "domain/usecases/CalculateFocusScore.h"
#include "features/deep_session/DeepSessionController.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <signal.h>

#include <chrono>
#include <memory>

using namespace pelto;
using namespace std::chrono_literals;
using ojson = nlohmann::ordered_json;

namespace {

// Without a desktop file for these classes, the agent names each window's application by its
// WM_CLASS class.
const QString kAlpha = QStringLiteral("PeltoTestAlpha");
const QString kBeta = QStringLiteral("PeltoTestBeta");

constexpr int kSessionMinutes = 1;
constexpr int kSessionSeconds = kSessionMinutes * 60;
// Front windows in turn once the session runs, starting from alpha in front: four switches.
const QStringList kSwitchOrder = {kBeta, kAlpha, kBeta, kAlpha};

// Limits for what happens on real time: the agent's rows, the 2-second poll, the backend.
constexpr int kAgentWaitMs = 30000;
constexpr int kBackendWaitMs = 20000;

bool activate(const QString &window) {
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                         QStringLiteral("--sync"), window}) == 0;
}

QString text(const ojson &row, const char *key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                              : QString();
}

qint64 number(const ojson &row, const char *key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_number_integer() ? it->get<qint64>() : -1;
}

} // namespace

class TrackingSessionTest : public QObject {
    Q_OBJECT

private:
    BackendTestEnv m_env;
    std::unique_ptr<testing::LogCapture> m_log;
    std::unique_ptr<platform::FallbackServiceManager> m_fallback;
    testing::OtherAppWindows m_windows;
    QString m_alphaWindow;
    QString m_betaWindow;

    std::unique_ptr<ClientHarness> m_client;
    testing::FakeHost m_host;
    std::unique_ptr<di::AppRegistry> m_registry;
    QString m_userId;

    // The shared timeline.
    QDateTime m_trackingStartedAt;
    std::chrono::seconds m_advanced{0};
    int m_agentSwitchesBefore = 0;
    QString m_localSessionId;
    int m_sessionSwitches = 0;
    int m_trackedSwitches = 0;

    tracking::TrackingService *tracking() { return m_registry->trackingServiceProvider(); }
    deep_session::DeepSessionController *sessions() {
        return m_registry->deepSessionControllerProvider();
    }
    data::AgentBridgeService *bridge() { return m_registry->agentBridgeServiceProvider(); }

    // Moves the App's time; the timers due meanwhile fire in order.
    void advanceApp(std::chrono::seconds delta) {
        m_client->clock->advance(delta);
        m_advanced += delta;
    }

    QString windowOf(const QString &wmClass) const {
        return wmClass == kAlpha ? m_alphaWindow : m_betaWindow;
    }

    QString activeApp() { return tracking()->state().activeApp.value_or(QString()); }

    int agentSwitchRows(const QString &extra = {}) {
        testing::AgentDbFixture db(bridge()->agentDbPath());
        const QString where = QStringLiteral("type = 'appSwitch'");
        return db.count(extra.isEmpty() ? where : where + QStringLiteral(" AND ") + extra);
    }

    // This user's rows of a backend table, oldest first.
    ojson backendRows(const QString &table) {
        backend::RestQuery query(table);
        query.eq(QStringLiteral("user_id"), m_userId);
        query.order(QStringLiteral("created_at"), true, false);
        return waitTask(m_client->rest()->select(query));
    }
    // The first of them, or an empty object.
    ojson firstBackendRow(const QString &table) {
        const ojson rows = backendRows(table);
        return rows.empty() ? ojson::object() : rows[0];
    }

    // pelto.db is read through the App's own connection: it has no busy timeout, so a second
    // reader could make the App's writes fail.
    std::optional<db::DeepSessionRecord> localSession(const QString &id) {
        const auto rows = waitTask(m_registry->deepSessionDaoProvider()->getAll());
        for (const db::DeepSessionRecord &row : rows) {
            if (row.id == id)
                return row;
        }
        return std::nullopt;
    }
    QString localSessionStatus(const QString &id) {
        const auto row = localSession(id);
        return row ? row->status : QString();
    }
    QString localCloudId(const QString &id) {
        const auto row = localSession(id);
        return row && row->cloudId ? *row->cloudId : QString();
    }
    std::vector<db::FocusScoreRow> localScores() {
        return waitTask(m_registry->focusScoreDaoProvider()->getScores(
            m_trackingStartedAt.addDays(-1), m_trackingStartedAt.addDays(1)));
    }

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "runs under tests/support/with-x11");
        // pelto.db in the App's own place, inside the temporary home of with-x11.
        QCoreApplication::setOrganizationName(QStringLiteral("quillfen"));
        QCoreApplication::setApplicationName(QStringLiteral("Pelto"));
        m_log = std::make_unique<testing::LogCapture>();
        QVERIFY(m_env.start());

        m_alphaWindow = m_windows.open(kAlpha);
        m_betaWindow = m_windows.open(kBeta);
        QVERIFY(!m_alphaWindow.isEmpty() && !m_betaWindow.isEmpty());
        // A known window in front before the agent starts: the window manager focuses the one
        // mapped last, and the two race.
        QVERIFY(activate(m_alphaWindow));

        // Signing up a fresh user signs them in.
        m_client = m_env.signedInClient();
        m_userId = m_client->userId();
        QVERIFY(!m_userId.isEmpty());

        m_fallback = std::make_unique<platform::FallbackServiceManager>(
            *platform::ProcessCommandRunner::shared(), *platform::Clock::system());
        di::AppRegistryOptions options;
        options.openUrl = [](const QUrl &) {};
        options.connectivityMonitor = [] {
            return std::make_unique<platform::FakeConnectivityMonitor>(true);
        };
        platform::ServiceManager *services = m_fallback.get();
        options.agentBridge = [services] {
            data::AgentBridgeService::Dependencies deps;
            deps.services = services;
            deps.agentSearchDirs = {
                QFileInfo(QStringLiteral(PELTO_AGENT_EXECUTABLE)).absolutePath()};
            deps.developmentSearch = false;
            return std::make_unique<data::AgentBridgeService>(deps);
        };
        m_registry =
            std::make_unique<di::AppRegistry>(&m_host, m_client->clock.get(), m_client->prefs.get(),
                                              m_client->client.get(), std::move(options));

        // The host's side: the menu bar, the overlay and "activateApp" answer; the frontmost
        // application's name stays unknown.
        const QString menubar = QString::fromLatin1(channels::kMenubar);
        m_host.answer(menubar, QStringLiteral("updatePopover"), nullptr);
        m_host.answer(menubar, QStringLiteral("updateSessionInMenuBar"), nullptr);
        m_host.answer(QString::fromLatin1(channels::kOverlay), QStringLiteral("showOverlay"),
                      nullptr);
        m_host.answer(QString::fromLatin1(channels::kTracking), QStringLiteral("activateApp"),
                      nullptr);
    }

    void cleanupTestCase() {
        if (m_registry) {
            try {
                waitTask(tracking()->stopTrackingAsync());
            } catch (const std::exception &error) {
                qWarning("stopping tracking failed: %s", error.what());
            }
        }
        if (const auto agent = platform::FallbackServiceManager::runningAgent()) {
            waitTask(m_fallback->unload());
            ::kill(static_cast<pid_t>(agent->pid), SIGKILL);
        }
        m_windows.closeAll();
        // The registry before the client it was built over.
        m_registry.reset();
        m_client.reset();
    }

    // Consent from onboarding installs the agent; starting tracking listens to it, and its first
    // row, the window in front, arrives through the poll.
    void trackingStartsOnTheAgent() {
        QVERIFY(waitTask(bridge()->enableAgent()));
        m_trackingStartedAt = m_client->clock->nowLocal();
        waitTask(tracking()->startTrackingAsync());
        QVERIFY(tracking()->state().isTracking);
        QVERIFY(platform::FallbackServiceManager::runningAgent().has_value());
        QVERIFY(waitTask(bridge()->isAgentRunning()));

        QTRY_COMPARE_WITH_TIMEOUT(activeApp(), kAlpha, kAgentWaitMs);
        QCOMPARE(tracking()->state().switchCount, 1);
        QCOMPARE(tracking()->state().recentApps, QStringList{kAlpha});
        QCOMPARE(agentSwitchRows(), 1);
        m_agentSwitchesBefore = agentSwitchRows();
    }

    // Every application switch the agent records during the session is counted once by the
    // session and by the tracking state.
    void sessionCountsTheAgentsSwitches() {
        sessions()->startSession(kSessionMinutes);
        const domain::DeepSessionState started = sessions()->state();
        QVERIFY(started.isActive);
        QCOMPARE(started.durationSeconds, kSessionSeconds);
        QCOMPARE(started.switchCount, 0);
        QVERIFY(started.localSessionId.has_value());
        m_localSessionId = *started.localSessionId;

        for (const QString &front : kSwitchOrder) {
            QVERIFY(activate(windowOf(front)));
            // Each switch reaches the App before the next one: the agent reads the active window
            // when it handles the change, so two quick switches could look like one.
            QTRY_COMPARE_WITH_TIMEOUT(activeApp(), front, kAgentWaitMs);
        }

        const int agentSwitches = agentSwitchRows() - m_agentSwitchesBefore;
        QCOMPARE(agentSwitches, kSwitchOrder.size());
        QCOMPARE(agentSwitchRows(QStringLiteral("synced = 0")), 0);
        QCOMPARE(sessions()->state().switchCount, agentSwitches);
        QCOMPARE(tracking()->state().switchCount, 1 + agentSwitches);
        QCOMPARE(tracking()->state().recentApps, (QStringList{kAlpha, kBeta}));
        QCOMPARE(tracking()->state().appSwitchCounts.value(kAlpha), 3);
        QCOMPARE(tracking()->state().appSwitchCounts.value(kBeta), 2);
        QVERIFY(sessions()->state().isActive);
        m_sessionSwitches = agentSwitches;
        m_trackedSwitches = tracking()->state().switchCount;
    }

    // Half-way, the 30-second progress brings the running count to the session's backend row.
    void progressReachesTheBackend() {
        // The create was sent at the start; its id is what progress is sent under.
        const bool created = QTest::qWaitFor(
            [this] { return sessions()->state().cloudSessionId.has_value(); }, kBackendWaitMs);
        advanceApp(30s);
        QVERIFY2(created, "the session's backend row was never created");
        const domain::DeepSessionState running = sessions()->state();
        QVERIFY(running.isActive);
        QCOMPARE(running.elapsedSeconds, 30);

        QTRY_COMPARE_WITH_TIMEOUT(backendRows(QStringLiteral("deep_sessions")).size(), size_t(1),
                                  kBackendWaitMs);
        // The created row has no elapsed seconds yet. The progress and the 30th tick fall on the
        // same moment, so the progress carries 29 or 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            number(firstBackendRow(QStringLiteral("deep_sessions")), "elapsed_seconds") >= 29,
            kBackendWaitMs);
        const ojson row = backendRows(QStringLiteral("deep_sessions"))[0];
        QVERIFY(number(row, "elapsed_seconds") <= running.elapsedSeconds);
        QCOMPARE(text(row, "id"), *running.cloudSessionId);
        QCOMPARE(text(row, "status"), QStringLiteral("active"));
        QCOMPARE(number(row, "switch_count"), qint64(m_sessionSwitches));
        QCOMPARE(number(row, "duration_seconds"), qint64(kSessionSeconds));
    }

    // At the planned length the session completes: idle state, the log line, the local row.
    void sessionCompletes() {
        advanceApp(std::chrono::seconds(kSessionSeconds) - m_advanced);
        QCOMPARE(sessions()->state(), domain::DeepSessionState());
        QVERIFY2(m_log->lines(QStringLiteral("Ostrel: Session complete! "))
                     .contains(QStringLiteral("Ostrel: Session complete! %1s, %2 switches")
                                   .arg(kSessionSeconds)
                                   .arg(m_sessionSwitches)),
                 qPrintable(m_log->lines(QStringLiteral("Ostrel: Session")).join('\n')));

        QTRY_COMPARE_WITH_TIMEOUT(localSessionStatus(m_localSessionId), QStringLiteral("completed"),
                                  kBackendWaitMs);
        const db::DeepSessionRecord local = *localSession(m_localSessionId);
        QCOMPARE(local.elapsedSeconds, qint64(kSessionSeconds));
        QCOMPARE(local.switchCount, qint64(m_sessionSwitches));
        QCOMPARE(local.durationSeconds, qint64(kSessionSeconds));
        QVERIFY(QFileInfo::exists(db::AppDatabase::defaultFilePath()));
    }

    // Five minutes after tracking started, one focus score is stored in pelto.db, shown in the
    // tracking state and uploaded for the user.
    void focusScoreIsStoredAndUploaded() {
        advanceApp(std::chrono::seconds(tracking::TrackingService::kScoreIntervalSeconds) -
                   m_advanced);
        QTRY_VERIFY_WITH_TIMEOUT(tracking()->state().currentScore.has_value(), kBackendWaitMs);
        const std::vector<db::FocusScoreRow> rows = localScores();
        QCOMPARE(rows.size(), size_t(1));
        const db::FocusScoreRow &row = rows.front();
        const QDateTime tick =
            m_trackingStartedAt.addSecs(tracking::TrackingService::kScoreIntervalSeconds);
        QCOMPARE(row.timestamp.toSecsSinceEpoch(), tick.toSecsSinceEpoch());
        // The window counts the switches of the last five minutes: every switch of the session;
        // the agent's first row is stamped in whole seconds and may fall on the window's edge.
        const int switches = int(row.switchCount);
        QVERIFY2(switches >= m_sessionSwitches && switches <= m_trackedSwitches,
                 qPrintable(QString::number(switches)));
        const domain::FocusScore expected =
            m_registry->calculateFocusScoreProvider()->call(switches, 0, 0, 0, tick);
        QCOMPARE(row.score, qint64(expected.score));
        QCOMPARE(row.state, domain::nameOf(expected.state));
        QCOMPARE(row.socialSeconds, qint64(0));
        QCOMPARE(tracking()->state().currentScore->score, expected.score);

        QTRY_COMPARE_WITH_TIMEOUT(backendRows(QStringLiteral("focus_scores")).size(), size_t(1),
                                  kBackendWaitMs);
        const ojson uploaded = backendRows(QStringLiteral("focus_scores"))[0];
        QCOMPARE(number(uploaded, "score"), qint64(expected.score));
        QCOMPARE(text(uploaded, "state"), domain::nameOf(expected.state));
        QCOMPARE(number(uploaded, "switch_count"), qint64(switches));
    }

    // The completed session in the backend: its row and the two device events under its id.
    void completedSessionReachesTheBackend() {
        QTRY_COMPARE_WITH_TIMEOUT(text(firstBackendRow(QStringLiteral("deep_sessions")), "status"),
                                  QStringLiteral("completed"), kBackendWaitMs);
        const ojson sessionRows = backendRows(QStringLiteral("deep_sessions"));
        QCOMPARE(sessionRows.size(), size_t(1));
        const ojson &row = sessionRows[0];
        const QString cloudId = text(row, "id");
        QCOMPARE(number(row, "elapsed_seconds"), qint64(kSessionSeconds));
        QCOMPARE(number(row, "switch_count"), qint64(m_sessionSwitches));
        QCOMPARE(number(row, "duration_seconds"), qint64(kSessionSeconds));
        QVERIFY(!text(row, "ended_at").isEmpty());
        // The local row knows its backend row.
        QTRY_COMPARE_WITH_TIMEOUT(localCloudId(m_localSessionId), cloudId, kBackendWaitMs);
        QVERIFY(localSession(m_localSessionId)->synced);

        QTRY_COMPARE_WITH_TIMEOUT(backendRows(QStringLiteral("device_events")).size(), size_t(2),
                                  kBackendWaitMs);
        const ojson events = backendRows(QStringLiteral("device_events"));
        QCOMPARE(text(events[0], "event_type"), QStringLiteral("session_started"));
        QCOMPARE(text(events[1], "event_type"), QStringLiteral("session_ended"));
        for (const ojson &event : events)
            QCOMPARE(text(event, "session_id"), cloudId);
        const ojson started = events[0].value("payload", ojson::object());
        QCOMPARE(number(started, "duration_seconds"), qint64(kSessionSeconds));
        const ojson ended = events[1].value("payload", ojson::object());
        QCOMPARE(text(ended, "status"), QStringLiteral("completed"));
        QCOMPARE(number(ended, "elapsed_seconds"), qint64(kSessionSeconds));
        QCOMPARE(number(ended, "switch_count"), qint64(m_sessionSwitches));
    }
};

QTEST_GUILESS_MAIN(TrackingSessionTest)
#include "TrackingSessionTest.moc"
