#include "FakeHost.h"
#include "GatewayTestEnv.h"
#include "LogCapture.h"

#include "core/database/AppDatabase.h"
#include "core/database/PendingSyncOperation.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "core/platform/network/FakeConnectivityMonitor.h"
#include "core/services/backend/RestClient.h"
#include "core/services/backend/RestQuery.h"
#include "core/services/device/DeviceService.h"
#include "core/services/device/MachineInfo.h"
#include "core/services/offline/OfflineQueue.h"
#include "core/services/supabase/SupabaseService.h"
#include "features/deep_session/DeepSessionController.h"

#include <QTest>

using namespace pelto;
using namespace std::chrono_literals;
using db::DeepSessionRecord;
using db::PendingSyncOperation;
using deep_session::DeepSessionController;
using domain::DeepSessionState;
using ojson = nlohmann::ordered_json;
using supabase::SupabaseService;
using testing::FakeHost;
using testing::LogCapture;

namespace {

const QString kSessions = QStringLiteral("/rest/v1/deep_sessions");
const QString kEvents = QStringLiteral("/rest/v1/device_events");
const QString kMachineId = QStringLiteral("0123456789abcdef0123456789abcdef");

class FixedMachine : public services::MachineInfo {
public:
    QCoro::Task<std::optional<QString>> machineId() override {
        co_return std::optional<QString>(kMachineId);
    }
    QCoro::Task<std::optional<QString>> prettyHostName() override {
        co_return std::optional<QString>(QStringLiteral("desk"));
    }
    QString hostName() override { return QStringLiteral("desk"); }
};

QString dump(const ojson &value) {
    return QString::fromStdString(value.dump());
}

QString text(const ojson &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// A session controller wired as in the App over the queue rig (a real database file, the real
// offline queue and gateway against the devbackend through the recording proxy, a connectivity
// monitor the test switches), with a device service over a fixed machine and the rig's one
// FakeClock for the controller, the queue and the gateway.
struct Rig : QueueRig {
    std::unique_ptr<db::DeepSessionDao> dao;
    std::unique_ptr<platform::Preferences> preferences;
    std::unique_ptr<services::DeviceService> devices;
    FakeHost host;
    std::unique_ptr<DeepSessionController> controller;

    const DeepSessionState &state() const { return controller->state(); }

    // A controller over the rig's database, preferences and backend, as a run of the App makes
    // it at its start.
    void makeController() {
        controller = std::make_unique<DeepSessionController>(
            harness->clock.get(), dao.get(), &host, preferences.get(),
            DeepSessionController::TrackingAccess(),
            DeepSessionController::Cloud{
                .queue = queue.get(), .supabase = gateway.get(), .devices = devices.get()});
    }

    // Waits until every backend write the controller started has finished.
    bool settle() {
        return QTest::qWaitFor([this] { return controller->pendingCloudWrites() == 0; }, 30000);
    }

    // Lets the session run second by second; each backend write finishes before time goes on,
    // as it would over a 30-second gap.
    bool run(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock().advance(1s);
            if (controller->pendingCloudWrites() > 0 && !settle())
                return false;
        }
        return true;
    }

    QString deviceId() const { return services::DeviceService::appSpecificId(kMachineId); }

    std::vector<ojson> backendRows(const QString &table) {
        backend::RestQuery query(table);
        query.eq(QStringLiteral("user_id"), harness->userId());
        const ojson rows = waitTask(harness->rest()->select(query));
        return std::vector<ojson>(rows.begin(), rows.end());
    }
    std::optional<ojson> backendSession(const QString &id) {
        for (const ojson &row : backendRows(QStringLiteral("deep_sessions"))) {
            if (text(row["id"]) == id)
                return row;
        }
        return std::nullopt;
    }
    // The device events of one backend session, by type.
    std::map<QString, ojson> eventsOf(const QString &sessionId) {
        std::map<QString, ojson> out;
        for (const ojson &row : backendRows(QStringLiteral("device_events"))) {
            if (text(row["session_id"]) == sessionId)
                out[text(row["event_type"])] = row;
        }
        return out;
    }

    DeepSessionRecord localRow(const QString &localId) {
        // The controller's local writes are not awaited; two reads behind them see their result.
        waitTask(dao->getAll());
        for (const DeepSessionRecord &row : waitTask(dao->getAll())) {
            if (row.id == localId)
                return row;
        }
        return {};
    }
};

} // namespace

// The backend half of the deep-work session: the row the controller creates, updates and closes
// for each session, the device events that tell the phone, and what happens when the backend is
// unreachable, refuses a call or answers late. Against the real devbackend behind a proxy that
// records each request and can refuse or hold back one kind of call.
class DeepSessionCloudTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Rig> rig(bool signedIn = true, bool online = true) {
        auto r = m_env.queueRig<Rig>(signedIn, online);
        r->dao = std::make_unique<db::DeepSessionDao>(r->database.get(), r->harness->clock.get());
        r->preferences =
            platform::Preferences::load(m_env.freshPath(QStringLiteral("-prefs.json")));
        r->devices = std::make_unique<services::DeviceService>(r->preferences.get(),
                                                               std::make_unique<FixedMachine>());
        r->host.answer(QString::fromLatin1(channels::kMenubar),
                       QStringLiteral("updateSessionInMenuBar"), nullptr);
        r->makeController();
        m_env.proxy->clear();
        return r;
    }

    // The payload of the device event as it went over the wire (key order included), after
    // checking that the backend stored the same content.
    QString eventPayload(Rig *r, const QString &sessionId, const QString &eventType) {
        std::optional<ojson> sent;
        for (const RecordingProxy::Request &request : m_env.proxy->requestsTo("POST", kEvents)) {
            const ojson body = request.json();
            if (text(body["session_id"]) == sessionId && text(body["event_type"]) == eventType)
                sent = body["payload"];
        }
        const std::map<QString, ojson> stored = r->eventsOf(sessionId);
        const auto it = stored.find(eventType);
        if (!sent || it == stored.end())
            return QStringLiteral("<missing>");
        // The backend keeps JSON columns as a document, not as text, so its key order is its own.
        if (nlohmann::json::parse(it->second["payload"].dump()) !=
            nlohmann::json::parse(sent->dump()))
            return QStringLiteral("<stored differently: %1>").arg(dump(it->second["payload"]));
        return dump(*sent);
    }

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }
    void cleanup() { m_env.proxy->passAll(); }

    void mirrorsTheSessionToItsBackendRow_data();
    void mirrorsTheSessionToItsBackendRow();
    void startDuringASessionClosesItsBackendRow();
    void createThatCouldNotBeSentIsReplayedOnce_data();
    void createThatCouldNotBeSentIsReplayedOnce();
    void updatesWhileOfflineReachTheRowLater();
    void sessionsLeftOpenEndAtTheNextStart_data();
    void sessionsLeftOpenEndAtTheNextStart();
    void failedDeviceEventsAreNotQueued();
    void lateCloudIdStaysWithItsOwnSession_data();
    void lateCloudIdStaysWithItsOwnSession();
    void signedOutSendsNothing();
    void endIsNeverBeforeTheStart_data();
    void endIsNeverBeforeTheStart();

private:
    GatewayTestEnv m_env;
};

void DeepSessionCloudTest::mirrorsTheSessionToItsBackendRow_data() {
    QTest::addColumn<int>("runSeconds");
    QTest::addColumn<bool>("endEarly");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("progressWrites");

    // Progress every 30 s while the session runs, but none at the moment of completion, where the
    // end write carries the final values.
    QTest::addRow("left alone completes") << 1500 << false << "completed" << 1500 << 49;
    QTest::addRow("ended after 90 s") << 90 << true << "cancelled" << 90 << 3;
}

void DeepSessionCloudTest::mirrorsTheSessionToItsBackendRow() {
    QFETCH(int, runSeconds);
    QFETCH(bool, endEarly);
    QFETCH(QString, status);
    QFETCH(int, elapsed);
    QFETCH(int, progressWrites);

    auto r = rig();
    const QString startedAt = SupabaseService::localTimestamp(r->clock().nowLocal());
    r->controller->startSession(25, true, {QStringLiteral("code"), QStringLiteral("kitty")},
                                QStringLiteral("write the parser"));
    const QString localId = *r->state().localSessionId;
    QVERIFY(r->settle());

    // The row as the backend stores it, its id in the state and on the local row.
    const std::vector<ojson> rows = r->backendRows(QStringLiteral("deep_sessions"));
    QCOMPARE(rows.size(), size_t(1));
    const QString cloudId = text(rows[0]["id"]);
    QCOMPARE(r->state().cloudSessionId, std::optional<QString>(cloudId));
    QCOMPARE(text(rows[0]["user_id"]), r->harness->userId());
    QCOMPARE(text(rows[0]["device_id"]), r->deviceId());
    QCOMPARE(text(rows[0]["device_type"]), QStringLiteral("macos"));
    QCOMPARE(text(rows[0]["intention"]), QStringLiteral("write the parser"));
    QCOMPARE(rows[0]["duration_seconds"].get<int>(), 1500);
    QCOMPARE(text(rows[0]["status"]), QStringLiteral("active"));
    QCOMPARE(text(rows[0]["started_at"]), startedAt);
    const DeepSessionRecord local = r->localRow(localId);
    QVERIFY(local.synced);
    QCOMPARE(local.cloudId, std::optional<QString>(cloudId));

    const std::map<QString, ojson> started = r->eventsOf(cloudId);
    QCOMPARE(started.size(), size_t(1));
    const ojson &event = started.at(QStringLiteral("session_started"));
    QCOMPARE(text(event["source_device_id"]), r->deviceId());
    QCOMPARE(text(event["source_device_type"]), QStringLiteral("macos"));
    QCOMPARE(eventPayload(r.get(), cloudId, QStringLiteral("session_started")),
             QStringLiteral(R"({"duration_seconds":1500,"intention":"write the parser",)"
                            R"("focus_apps":["code","kitty"]})"));

    r->controller->incrementSwitch();
    r->controller->incrementSwitch();
    r->controller->incrementPhoneUnlock();

    // The first progress write, 30 s in: the counters without a status. The progress timer was
    // armed before the tick due at the same moment, so it fires first and sends 29 s.
    QVERIFY(r->run(30));
    const QList<RecordingProxy::Request> firstProgress =
        m_env.proxy->requestsTo("PATCH", kSessions);
    QCOMPARE(firstProgress.size(), 1);
    QCOMPARE(firstProgress[0].keys(),
             (QStringList{"elapsed_seconds", "switch_count", "phone_unlocks"}));
    {
        const ojson row = *r->backendSession(cloudId);
        QCOMPARE(row["elapsed_seconds"].get<int>(), 29);
        QCOMPARE(row["switch_count"].get<int>(), 2);
        QCOMPARE(row["phone_unlocks"].get<int>(), 1);
        QCOMPARE(text(row["status"]), QStringLiteral("active"));
        QVERIFY(row["ended_at"].is_null());
    }

    QVERIFY(r->run(runSeconds - 30));
    if (endEarly)
        r->controller->endSession();
    QVERIFY(r->settle());
    QCOMPARE(r->state(), DeepSessionState{});

    const QList<RecordingProxy::Request> updates = m_env.proxy->requestsTo("PATCH", kSessions);
    QCOMPARE(updates.size(), progressWrites + 1);
    QCOMPARE(updates.last().keys(), (QStringList{"elapsed_seconds", "switch_count", "phone_unlocks",
                                                 "status", "ended_at"}));
    const ojson row = *r->backendSession(cloudId);
    QCOMPARE(text(row["status"]), status);
    QCOMPARE(row["elapsed_seconds"].get<int>(), elapsed);
    QCOMPARE(row["switch_count"].get<int>(), 2);
    QCOMPARE(row["phone_unlocks"].get<int>(), 1);
    QVERIFY(!text(row["ended_at"]).isEmpty());

    const std::map<QString, ojson> events = r->eventsOf(cloudId);
    QCOMPARE(events.size(), size_t(2));
    QCOMPARE(eventPayload(r.get(), cloudId, QStringLiteral("session_ended")),
             QStringLiteral(R"({"status":"%1","elapsed_seconds":%2,"switch_count":2,)"
                            R"("phone_unlocks":1})")
                 .arg(status)
                 .arg(elapsed));
    const QList<RecordingProxy::Request> sent = m_env.proxy->requestsTo("POST", kEvents);
    QCOMPARE(text(sent.last().json()["event_type"]), QStringLiteral("session_ended"));
    QCOMPARE(r->localRow(localId).elapsedSeconds, elapsed);
    QVERIFY(r->pending().empty());
}

void DeepSessionCloudTest::startDuringASessionClosesItsBackendRow() {
    auto r = rig();
    r->controller->startSession(25, true, {}, QStringLiteral("first"));
    QVERIFY(r->settle());
    const QString firstId = *r->state().cloudSessionId;
    QVERIFY(r->run(40));

    r->controller->startSession(10);
    QCOMPARE(r->state().cloudSessionId, std::nullopt);
    QVERIFY(r->settle());
    const QString secondId = r->state().cloudSessionId.value_or(QString());
    QVERIFY(!secondId.isEmpty());
    QVERIFY(secondId != firstId);

    const ojson first = *r->backendSession(firstId);
    QCOMPARE(text(first["status"]), QStringLiteral("cancelled"));
    QCOMPARE(first["elapsed_seconds"].get<int>(), 40);
    QCOMPARE(r->eventsOf(firstId).count(QStringLiteral("session_ended")), size_t(1));
    const ojson second = *r->backendSession(secondId);
    QCOMPARE(text(second["status"]), QStringLiteral("active"));
    QVERIFY(second["intention"].is_null() || text(second["intention"]).isEmpty());
    QCOMPARE(second["duration_seconds"].get<int>(), 600);
}

void DeepSessionCloudTest::createThatCouldNotBeSentIsReplayedOnce_data() {
    QTest::addColumn<bool>("online");
    QTest::addRow("offline") << false;
    QTest::addRow("backend refuses the create") << true;
}

void DeepSessionCloudTest::createThatCouldNotBeSentIsReplayedOnce() {
    QFETCH(bool, online);
    auto r = rig(true, online);
    r->queue->startMonitoring();
    if (online)
        m_env.proxy->refuse("POST", kSessions);
    LogCapture log;

    const QString startedAt = SupabaseService::localTimestamp(r->clock().nowLocal());
    r->controller->startSession(25, true, {QStringLiteral("code")}, QStringLiteral("offline"));
    const QString localId = *r->state().localSessionId;
    QVERIFY(r->settle());
    // The row will bear the session's own id, so the session can address it before it exists.
    QCOMPARE(r->state().cloudSessionId, std::optional<QString>(localId));
    std::vector<PendingSyncOperation> stored = r->pending();
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(stored[0].operation, QStringLiteral("upsert"));
    QCOMPARE(stored[0].targetTable, QStringLiteral("deep_sessions"));
    QCOMPARE(stored[0].data,
             QStringLiteral(R"({"id":"%4","user_id":"%1","device_id":"%2","device_type":"macos",)"
                            R"("intention":"offline","duration_seconds":1500,"status":"active",)"
                            R"("started_at":"%3"})")
                 .arg(r->harness->userId(), r->deviceId(), startedAt, localId));
    QCOMPARE(log.lines().contains(QStringLiteral(
                 "Ostrel: Online action failed, queuing: refused by the test proxy")),
             online);

    // Its progress and its end are stored behind the create, never sent ahead of it.
    QVERIFY(r->run(95));
    r->controller->endSession();
    QVERIFY(r->settle());
    stored = r->pending();
    QCOMPARE(stored.size(), size_t(5));
    QCOMPARE(stored.back().data,
             QStringLiteral(R"({"_id":"%1","user_id":"%2","elapsed_seconds":95,"switch_count":0,)"
                            R"("phone_unlocks":0,"status":"cancelled"})")
                 .arg(localId, r->harness->userId()));
    QVERIFY(m_env.proxy->requestsTo("PATCH", kSessions).isEmpty());

    m_env.proxy->passAll();
    m_env.proxy->clear();
    r->monitor->setOnline(true);
    // Offline, the new link starts the replay. Refused while online, the write waits for the
    // queue's next retry: the monitor reports no change of link then.
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (r->queue->isDraining())
                return false;
            if (r->pending().empty())
                return true;
            if (r->queue->isRetryPending())
                r->clock().advance(r->queue->retryDelay());
            return false;
        },
        30000));

    // One row, ended in the backend as it ended here.
    const std::vector<ojson> rows = r->backendRows(QStringLiteral("deep_sessions"));
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(text(rows[0]["id"]), localId);
    QCOMPARE(text(rows[0]["status"]), QStringLiteral("cancelled"));
    QCOMPARE(rows[0]["elapsed_seconds"].get<int>(), 95);
    QCOMPARE(text(rows[0]["started_at"]), startedAt);
    QVERIFY(r->backendRows(QStringLiteral("device_events")).empty());
    const DeepSessionRecord local = r->localRow(localId);
    QCOMPARE(local.status, QStringLiteral("cancelled"));
    QCOMPARE(local.elapsedSeconds, 95);
    QVERIFY(!local.synced);
}

void DeepSessionCloudTest::sessionsLeftOpenEndAtTheNextStart_data() {
    QTest::addColumn<bool>("createStored"); // else the create reached the backend at once
    QTest::addRow("row created at once") << false;
    QTest::addRow("create still waiting in the queue") << true;
}

// A run killed 8 s into a session left its rows "active" for good (the dashboard showed the
// planned 1h 30m). The next start ends them as cancelled with the seconds last saved, here and in
// the backend, and leaves a session started in the new run alone.
void DeepSessionCloudTest::sessionsLeftOpenEndAtTheNextStart() {
    QFETCH(bool, createStored);
    auto r = rig(true, !createStored);
    r->queue->startMonitoring();

    r->controller->startSession(90, true, {}, QStringLiteral("killed"));
    const QString killedId = *r->state().localSessionId;
    QVERIFY(r->settle());
    r->controller->incrementSwitch();
    QVERIFY(r->run(8));
    // The run ends without closing anything.
    r->controller.reset();

    LogCapture log;
    r->makeController();
    r->controller->startSession(25, true, {}, QStringLiteral("new"));
    const QString newId = *r->state().localSessionId;
    QVERIFY(r->settle());
    QVERIFY(QTest::qWaitFor([&] { return r->localRow(killedId).status != QLatin1String("active"); },
                            30000));
    QVERIFY(log.lines().contains(
        QStringLiteral("Ostrel: Ending session left open — %1 (5s)").arg(killedId)));

    const DeepSessionRecord killed = r->localRow(killedId);
    QCOMPARE(killed.status, QStringLiteral("cancelled"));
    QCOMPARE(killed.elapsedSeconds, 5);
    QCOMPARE(r->localRow(newId).status, QStringLiteral("active"));

    if (createStored)
        r->monitor->setOnline(true);
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (r->queue->isDraining() || r->controller->pendingCloudWrites() > 0)
                return false;
            if (r->pending().empty())
                return true;
            if (r->queue->isRetryPending())
                r->clock().advance(r->queue->retryDelay());
            return false;
        },
        30000));
    const ojson row = r->backendSession(killedId).value_or(ojson());
    QCOMPARE(text(row["status"]), QStringLiteral("cancelled"));
    QCOMPARE(row["elapsed_seconds"].get<int>(), 5);
    QCOMPARE(row["switch_count"].get<int>(), 1);
    QCOMPARE(text(r->backendSession(newId).value_or(ojson())["status"]), QStringLiteral("active"));
}

void DeepSessionCloudTest::updatesWhileOfflineReachTheRowLater() {
    auto r = rig();
    r->queue->startMonitoring();
    r->controller->startSession(25);
    QVERIFY(r->settle());
    const QString cloudId = r->state().cloudSessionId.value_or(QString());
    QVERIFY(!cloudId.isEmpty());

    r->monitor->setOnline(false);
    r->controller->incrementPhoneUnlock();
    QVERIFY(r->run(45));
    r->controller->endSession();
    QVERIFY(r->settle());

    const std::vector<PendingSyncOperation> stored = r->pending();
    QCOMPARE(stored.size(), size_t(2));
    QCOMPARE(stored[0].operation, QStringLiteral("update"));
    QCOMPARE(stored[0].targetTable, QStringLiteral("deep_sessions"));
    // Each stored update names its user, so it waits for that user if another signs in first.
    const QString user = r->harness->userId();
    QCOMPARE(stored[0].data,
             QStringLiteral(R"({"_id":"%1","user_id":"%2","elapsed_seconds":29,"switch_count":0,)"
                            R"("phone_unlocks":1})")
                 .arg(cloudId, user));
    QCOMPARE(stored[1].data,
             QStringLiteral(R"({"_id":"%1","user_id":"%2","elapsed_seconds":45,"switch_count":0,)"
                            R"("phone_unlocks":1,"status":"cancelled"})")
                 .arg(cloudId, user));
    // The phone hears of an end only once the row itself has been updated.
    QVERIFY(m_env.proxy->requestsTo("PATCH", kSessions).isEmpty());
    QCOMPARE(r->eventsOf(cloudId).count(QStringLiteral("session_ended")), size_t(0));

    r->monitor->setOnline(true);
    QVERIFY(QTest::qWaitFor([&] { return !r->queue->isDraining(); }, 30000));
    QVERIFY(r->pending().empty());
    const ojson row = *r->backendSession(cloudId);
    QCOMPARE(text(row["status"]), QStringLiteral("cancelled"));
    QCOMPARE(row["elapsed_seconds"].get<int>(), 45);
    QCOMPARE(row["phone_unlocks"].get<int>(), 1);
    QCOMPARE(r->backendRows(QStringLiteral("deep_sessions")).size(), size_t(1));
}

void DeepSessionCloudTest::failedDeviceEventsAreNotQueued() {
    auto r = rig();
    m_env.proxy->refuse("POST", kEvents);
    LogCapture log;

    r->controller->startSession(25);
    const QString localId = *r->state().localSessionId;
    QVERIFY(r->settle());
    const QString cloudId = r->state().cloudSessionId.value_or(QString());
    QVERIFY(!cloudId.isEmpty());
    QVERIFY(r->run(45));
    r->controller->endSession();
    QVERIFY(r->settle());

    // Both events were tried and refused; the row writes stand, once each, and nothing waits to
    // be replayed.
    QCOMPARE(m_env.proxy->requestsTo("POST", kEvents).size(), 2);
    QCOMPARE(m_env.proxy->requestsTo("POST", kSessions).size(), 1);
    QCOMPARE(r->backendRows(QStringLiteral("deep_sessions")).size(), size_t(1));
    QCOMPARE(m_env.proxy->requestsTo("PATCH", kSessions).size(), 2);
    const ojson row = *r->backendSession(cloudId);
    QCOMPARE(text(row["status"]), QStringLiteral("cancelled"));
    QCOMPARE(row["elapsed_seconds"].get<int>(), 45);
    QVERIFY(r->pending().empty());
    QVERIFY(r->localRow(localId).synced);
    QVERIFY2(log.lines().contains(QStringLiteral(
                 "Ostrel: Failed to send device event session_started: refused by the test proxy")),
             qPrintable(log.lines().join('\n')));
    QVERIFY(log.lines().contains(QStringLiteral(
        "Ostrel: Failed to send device event session_ended: refused by the test proxy")));
    QVERIFY(log.lines().filter(QStringLiteral("Online action failed")).isEmpty());
}

void DeepSessionCloudTest::lateCloudIdStaysWithItsOwnSession_data() {
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("answerWhileIdle");
    QTest::addRow("ended, answer arrives while idle") << false << true;
    QTest::addRow("ended, answer arrives during the next session") << false << false;
    QTest::addRow("replaced by a new start, answer arrives during it") << true << false;
}

void DeepSessionCloudTest::lateCloudIdStaysWithItsOwnSession() {
    QFETCH(bool, replaced);
    QFETCH(bool, answerWhileIdle);
    auto r = rig();

    // The first session's create stays on its way while the session runs and ends.
    m_env.proxy->hold("POST", kSessions);
    r->controller->startSession(25, true, {}, QStringLiteral("first"));
    const QString firstLocal = *r->state().localSessionId;
    QVERIFY(QTest::qWaitFor([&] { return m_env.proxy->heldCount() == 1; }, 30000));
    r->controller->incrementSwitch();
    // Time moves without waiting for the backend: the create is held, not slow to time out.
    r->clock().advance(90s);
    QCOMPARE(r->state().cloudSessionId, std::nullopt);
    m_env.proxy->passAll();

    auto startSecond = [&] {
        r->controller->startSession(10, true, {}, QStringLiteral("second"));
        return *r->state().localSessionId;
    };
    QString secondLocal;
    if (replaced) {
        secondLocal = startSecond();
    } else {
        r->controller->endSession();
        if (!answerWhileIdle)
            secondLocal = startSecond();
    }
    if (!secondLocal.isEmpty())
        QVERIFY(QTest::qWaitFor([&] { return r->state().cloudSessionId.has_value(); }, 30000));
    const std::optional<QString> secondCloud = r->state().cloudSessionId;

    m_env.proxy->release();
    QVERIFY(r->settle());
    if (answerWhileIdle) {
        QCOMPARE(r->state(), DeepSessionState{});
        secondLocal = startSecond();
        QVERIFY(r->settle());
    } else {
        QCOMPARE(r->state().cloudSessionId, secondCloud);
    }
    const QString secondId = r->state().cloudSessionId.value_or(QString());
    QVERIFY(r->run(30));
    r->controller->endSession();
    QVERIFY(r->settle());

    // Each backend row holds its own session's values.
    const DeepSessionRecord first = r->localRow(firstLocal);
    QVERIFY(first.synced);
    const QString firstId = first.cloudId.value_or(QString());
    QVERIFY(!firstId.isEmpty());
    QVERIFY(firstId != secondId);
    QCOMPARE(r->localRow(secondLocal).cloudId, std::optional<QString>(secondId));

    const ojson firstRow = *r->backendSession(firstId);
    QCOMPARE(text(firstRow["intention"]), QStringLiteral("first"));
    QCOMPARE(text(firstRow["status"]), QStringLiteral("cancelled"));
    QCOMPARE(firstRow["elapsed_seconds"].get<int>(), 90);
    QCOMPARE(firstRow["switch_count"].get<int>(), 1);
    const ojson secondRow = *r->backendSession(secondId);
    QCOMPARE(text(secondRow["intention"]), QStringLiteral("second"));
    QCOMPARE(text(secondRow["status"]), QStringLiteral("cancelled"));
    QCOMPARE(secondRow["elapsed_seconds"].get<int>(), 30);
    QCOMPARE(secondRow["switch_count"].get<int>(), 0);

    // The first row got exactly its end; the second its progress and its end.
    int firstUpdates = 0;
    for (const RecordingProxy::Request &request : m_env.proxy->requestsTo("PATCH", kSessions)) {
        if (request.query.contains(firstId))
            ++firstUpdates;
        else
            QVERIFY2(request.query.contains(secondId), qPrintable(request.query));
    }
    QCOMPARE(firstUpdates, 1);
    QCOMPARE(m_env.proxy->requestsTo("PATCH", kSessions).size(), 3);

    // The phone hears the first session start and end, in that order.
    const std::map<QString, ojson> firstEvents = r->eventsOf(firstId);
    QCOMPARE(firstEvents.size(), size_t(2));
    QCOMPARE(eventPayload(r.get(), firstId, QStringLiteral("session_ended")),
             QStringLiteral(R"({"status":"cancelled","elapsed_seconds":90,"switch_count":1,)"
                            R"("phone_unlocks":0})"));
    QStringList firstOrder;
    for (const RecordingProxy::Request &request : m_env.proxy->requestsTo("POST", kEvents)) {
        if (text(request.json()["session_id"]) == firstId)
            firstOrder << text(request.json()["event_type"]);
    }
    QCOMPARE(firstOrder, (QStringList{"session_started", "session_ended"}));
    QCOMPARE(r->eventsOf(secondId).size(), size_t(2));
    QVERIFY(r->pending().empty());
}

void DeepSessionCloudTest::signedOutSendsNothing() {
    auto r = rig(false);
    r->controller->startSession(25, true, {QStringLiteral("code")}, QStringLiteral("alone"));
    const QString localId = *r->state().localSessionId;
    QCOMPARE(r->controller->pendingCloudWrites(), 0);
    QVERIFY(r->run(60));
    r->controller->endSession();
    QCOMPARE(r->controller->pendingCloudWrites(), 0);

    QVERIFY(m_env.proxy->requests().isEmpty());
    QVERIFY(r->pending().empty());
    const DeepSessionRecord local = r->localRow(localId);
    QCOMPARE(local.status, QStringLiteral("cancelled"));
    QCOMPARE(local.elapsedSeconds, 60);
    QVERIFY(!local.synced);
}

QTEST_GUILESS_MAIN(DeepSessionCloudTest)
#include "DeepSessionCloudTest.moc"

void DeepSessionCloudTest::endIsNeverBeforeTheStart_data() {
    QTest::addColumn<QString>("end");
    QTest::addRow("ended early") << "early";
    QTest::addRow("completed") << "completed";
    QTest::addRow("left open, ended at the next start") << "left open";
}

// The wall clock put back an hour 20 s into a one-minute session (by the user, or a resume that
// corrects it): the backend row's "ended_at" is not written before its "started_at", and the
// elapsed seconds are the running time.
void DeepSessionCloudTest::endIsNeverBeforeTheStart() {
    QFETCH(QString, end);
    auto r = rig();
    r->controller->startSession(1, true, {}, QStringLiteral("clock set back"));
    const QString localId = *r->state().localSessionId;
    QVERIFY(r->settle());
    QVERIFY(r->run(20));
    r->clock().setNowLocal(r->clock().nowLocal().addSecs(-3600));

    int elapsed = 20;
    if (end == QLatin1String("early")) {
        r->controller->endSession();
    } else if (end == QLatin1String("completed")) {
        QVERIFY(r->run(40));
        elapsed = 60;
    } else {
        // The run ends without closing anything; the next start finds the seconds it saved last.
        r->controller.reset();
        r->makeController();
        QVERIFY(QTest::qWaitFor(
            [&] { return r->localRow(localId).status != QLatin1String("active"); }, 30000));
    }
    QVERIFY(r->settle());

    const ojson row = r->backendSession(localId).value_or(ojson());
    QCOMPARE(text(row["status"]), end == QLatin1String("completed") ? QStringLiteral("completed")
                                                                    : QStringLiteral("cancelled"));
    QCOMPARE(row["elapsed_seconds"].get<int>(), elapsed);
    const QDateTime started = QDateTime::fromString(text(row["started_at"]), Qt::ISODateWithMs);
    const QDateTime ended = QDateTime::fromString(text(row["ended_at"]), Qt::ISODateWithMs);
    QVERIFY2(started.isValid() && ended.isValid(), qPrintable(dump(row)));
    QVERIFY2(ended >= started, qPrintable(dump(row)));
}
