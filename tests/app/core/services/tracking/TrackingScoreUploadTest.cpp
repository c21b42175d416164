#include "GatewayTestEnv.h"
#include "TrackingHarness.h"

#include "core/database/PendingSyncOperation.h"
#include "core/platform/network/FakeConnectivityMonitor.h"
#include "core/services/backend/RestClient.h"
#include "core/services/backend/RestQuery.h"
#include "core/services/offline/OfflineQueue.h"

using namespace pelto;
using namespace trackingtest;
using domain::EventType;
using ojson = nlohmann::ordered_json;

// The five-minute score on its way to the backend: through the offline queue and the real
// gateway to pelto-devbackend (behind the recording proxy) when signed in, queued with its
// payload when offline, and neither sent nor queued when signed out.
class TrackingScoreUploadTest : public QObject {
    Q_OBJECT

    // The service over the queue rig of a signed-in (or signed-out) client; its clock is the
    // client's.
    struct Rig : QueueRig {
        std::unique_ptr<db::FocusScoreDao> scoreDao;
        std::unique_ptr<data::FocusScoreRepositoryImpl> scores;
        testing::FakeHost host;
        domain::CalculateFocusScore calculate;
        std::unique_ptr<domain::DetectDistraction> detect;
        std::unique_ptr<ScriptedTrackingRepository> repository;
        std::unique_ptr<tracking::TrackingService> service;

        // Two switches, then the five-minute tick; gives the score once it is stored.
        std::optional<domain::FocusScore> scoreTwoSwitches() {
            waitTask(service->startTrackingAsync());
            // Inside the window that the tick looks back on (an event exactly 300 s old is not).
            harness->clock->advance(std::chrono::seconds(10));
            for (const char *id : {"code", "firefox"}) {
                domain::ActivityEvent e;
                e.id = QString::fromLatin1(id);
                e.timestamp = harness->clock->nowLocal();
                e.appBundleId = QString::fromLatin1(id);
                repository->deliver(e);
            }
            harness->clock->advance(std::chrono::seconds(290));
            if (!QTest::qWaitFor([this] { return service->state().currentScore.has_value(); },
                                 20000))
                return std::nullopt;
            return service->state().currentScore;
        }
    };

    std::unique_ptr<Rig> rig(bool signedIn, bool online) {
        auto r = m_env.queueRig<Rig>(signedIn, online);
        r->scoreDao = std::make_unique<db::FocusScoreDao>(r->database.get());
        r->scores = std::make_unique<data::FocusScoreRepositoryImpl>(r->scoreDao.get());
        r->detect = std::make_unique<domain::DetectDistraction>();
        r->repository = std::make_unique<ScriptedTrackingRepository>(r->harness->clock.get());
        r->host.answer(QString::fromLatin1(channels::kMenubar), QStringLiteral("updatePopover"),
                       nullptr);
        r->service =
            std::make_unique<tracking::TrackingService>(tracking::TrackingService::Dependencies{
                .clock = r->harness->clock.get(),
                .calculateFocusScore = &r->calculate,
                .detectDistraction = r->detect.get(),
                .focusScoreRepository = r->scores.get(),
                .host = &r->host,
                .repository = r->repository.get(),
                .offlineQueue = r->queue.get(),
                .supabase = r->gateway.get(),
            });
        m_env.proxy->clear();
        return r;
    }

    QList<ojson> scoresSent() const {
        QList<ojson> out;
        for (const auto &request : m_env.proxy->requestsTo(QStringLiteral("/rest/v1/focus_scores")))
            out << request.json();
        return out;
    }

    static QStringList keysOf(const ojson &object) {
        QStringList keys;
        for (auto it = object.begin(); it != object.end(); ++it)
            keys << QString::fromStdString(it.key());
        return keys;
    }

    const QStringList kPayloadKeys{"user_id",      "score",          "state",
                                   "switch_count", "social_seconds", "micro_session_count",
                                   "recorded_at"};

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }

    void signedInTheScoreReachesTheBackend() {
        auto r = rig(true, true);
        const QString userId = r->harness->userId();
        const std::optional<domain::FocusScore> score = r->scoreTwoSwitches();
        QVERIFY(score);
        QCOMPARE(score->score, 94);

        QTRY_COMPARE_WITH_TIMEOUT(scoresSent().size(), 1, 20000);
        const ojson sent = scoresSent().constFirst();
        QCOMPARE(keysOf(sent), kPayloadKeys);
        QCOMPARE(QString::fromStdString(sent["user_id"].get<std::string>()), userId);
        QCOMPARE(QString::fromStdString(sent["recorded_at"].get<std::string>()),
                 supabase::SupabaseService::localTimestamp(score->timestamp));

        backend::RestQuery query(QStringLiteral("focus_scores"));
        query.eq(QStringLiteral("user_id"), userId);
        const ojson rows = waitTask(r->harness->rest()->select(query));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0]["score"].get<int>(), 94);
        QCOMPARE(rows[0]["state"].get<std::string>(), std::string("deep"));
        QCOMPARE(rows[0]["switch_count"].get<int>(), 2);
        QCOMPARE(rows[0]["social_seconds"].get<int>(), 0);
        QCOMPARE(rows[0]["micro_session_count"].get<int>(), 0);
        QVERIFY(r->pending().empty());
    }

    void offlineTheScoreWaitsInTheQueue() {
        auto r = rig(true, false);
        const QString userId = r->harness->userId();
        const std::optional<domain::FocusScore> score = r->scoreTwoSwitches();
        QVERIFY(score);

        std::vector<db::PendingSyncOperation> stored;
        QTRY_VERIFY_WITH_TIMEOUT((stored = r->pending()).size() == 1, 20000);
        QCOMPARE(stored[0].operation, QStringLiteral("insert"));
        QCOMPARE(stored[0].targetTable, QStringLiteral("focus_scores"));
        QCOMPARE(stored[0].data,
                 QStringLiteral(R"({"user_id":"%1","score":94,"state":"deep","switch_count":2,)"
                                R"("social_seconds":0,"micro_session_count":0,"recorded_at":"%2"})")
                     .arg(userId, supabase::SupabaseService::localTimestamp(score->timestamp)));
        QVERIFY(scoresSent().isEmpty());
    }

    void signedOutNothingIsSentOrQueued() {
        auto r = rig(false, true);
        const std::optional<domain::FocusScore> score = r->scoreTwoSwitches();
        QVERIFY(score);
        QCOMPARE(score->score, 94);

        const std::vector<db::FocusScoreRow> local =
            waitTask(r->scoreDao->getScores(score->timestamp, score->timestamp));
        QCOMPARE(local.size(), size_t(1));
        QVERIFY(r->pending().empty());
        QVERIFY(scoresSent().isEmpty());
    }

private:
    GatewayTestEnv m_env;
};

QTEST_GUILESS_MAIN(TrackingScoreUploadTest)
#include "TrackingScoreUploadTest.moc"
