#include "core/services/offline/OfflineQueue.h"
#include "GatewayTestEnv.h"
#include "LogCapture.h"
#include "PendingTask.h"
#include "core/database/AppDatabase.h"
#include "core/database/PendingSyncOperation.h"
#include "core/database/PendingSyncOperationsCompanion.h"
#include "core/platform/network/FakeConnectivityMonitor.h"
#include "core/services/backend/RestClient.h"
#include "core/services/backend/RestQuery.h"
#include "core/services/digest/QueuedDigestUploader.h"

#include <QFile>
#include <QTest>
#include <QUuid>

#include <algorithm>

using pelto::backend::BackendError;
using pelto::db::AppDatabase;
using pelto::offline::OfflineQueue;
using pelto::platform::ConnectivityMonitor;
using pelto::supabase::SupabaseService;
using ojson = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

QCoro::Task<void> countedAction(int *runs) {
    ++*runs;
    co_return;
}

QCoro::Task<void> refusedAction(int *runs) {
    ++*runs;
    throw BackendError(BackendError::Kind::Rest, 500, QStringLiteral("backend said no"));
    co_return;
}

// The direct write of a row, answering with the row's id.
QCoro::Task<QString> insertedRow(int *runs, bool refuse) {
    ++*runs;
    if (refuse)
        throw BackendError(BackendError::Kind::Rest, 500, QStringLiteral("backend said no"));
    co_return QStringLiteral("row-7");
}

QCoro::Task<bool> finished(QCoro::Task<void> task) {
    co_await task;
    co_return true;
}

ojson scorePayload(const QString &userId, int score) {
    ojson data = ojson::object();
    data["user_id"] = userId.toStdString();
    data["score"] = score;
    data["state"] = "focused";
    return data;
}

} // namespace

// The offline queue over a real database file, the real gateway and devbackend (behind the
// recording proxy) and a connectivity monitor the test switches: when writes run and when they
// are stored, what a drain replays and in which order, where it stops, and when no drain starts.
class OfflineQueueTest : public QObject {
    Q_OBJECT

    // The user is signed in and online unless asked otherwise.
    std::unique_ptr<QueueRig> rig(bool signedIn = true, bool online = true) {
        return m_env.queueRig(signedIn, online);
    }

    QList<ojson> scoresSent() const {
        QList<ojson> out;
        for (const auto &request : m_env.proxy->requestsTo(QStringLiteral("/rest/v1/focus_scores")))
            out << request.json();
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }

    // A digest sent twice for one date merges into one backend row; offline it waits in the
    // queue as an upsert of daily_digests.
    void digestUploadsMergeByUserAndDate() {
        auto r = rig();
        pelto::services::QueuedDigestUploader uploader(r->queue.get(), r->gateway.get(),
                                                       r->harness->client.get());
        QCOMPARE(uploader.userId(), std::optional<QString>(r->userId()));
        ojson digest = ojson::object();
        digest["user_id"] = r->userId().toStdString();
        digest["date"] = "2025-03-06";
        digest["total_screen_min"] = 120;
        waitTask(uploader.upsert(digest));
        digest["total_screen_min"] = 150;
        waitTask(uploader.upsert(digest));

        QVERIFY(r->pending().empty());
        const auto sent = m_env.proxy->requestsTo(QStringLiteral("/rest/v1/daily_digests"));
        QCOMPARE(sent.size(), 2);
        QVERIFY2(QUrl::fromPercentEncoding(sent[1].query.toUtf8())
                     .contains(QStringLiteral("on_conflict=user_id,date")),
                 qPrintable(sent[1].query));
        pelto::backend::RestQuery query(QStringLiteral("daily_digests"));
        query.eq(QStringLiteral("user_id"), r->userId());
        const ojson rows = waitTask(r->harness->client->rest()->select(query));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0]["total_screen_min"].get<int>(), 150);

        r->monitor->setLinks({ConnectivityMonitor::LinkKind::None});
        digest["date"] = "2025-03-05";
        waitTask(uploader.upsert(digest));
        const auto stored = r->pending();
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(stored[0].operation, QStringLiteral("upsert"));
        QCOMPARE(stored[0].targetTable, QStringLiteral("daily_digests"));
    }

    void storesTheWriteInsteadOfRunningIt_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("checkFails");
        QTest::addRow("offline") << true << false << false;
        QTest::addRow("online but signed out") << false << true << false;
        // A monitor that cannot answer must not lose the write.
        QTest::addRow("connectivity check fails") << true << true << true;
    }

    void storesTheWriteInsteadOfRunningIt() {
        QFETCH(bool, signedIn);
        QFETCH(bool, online);
        QFETCH(bool, checkFails);
        auto r = rig(signedIn, online);
        if (checkFails)
            r->monitor->setCheckFailure(QStringLiteral("monitor gone"));
        pelto::testing::LogCapture logs;
        int runs = 0;
        ojson data = scorePayload(QStringLiteral("u-1"), 64);
        data["recorded_at"] = "2025-03-04T09:05:07.123";

        const bool ranOnline = waitTask(r->queue->execute(
            data, [&runs] { return countedAction(&runs); }, QStringLiteral("insert"),
            QStringLiteral("focus_scores")));

        QVERIFY(!ranOnline);
        QCOMPARE(runs, 0);
        const auto stored = r->pending();
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(stored[0].targetTable, QStringLiteral("focus_scores"));
        QCOMPARE(stored[0].operation, QStringLiteral("insert"));
        QCOMPARE(stored[0].data, QStringLiteral(R"({"user_id":"u-1","score":64,"state":"focused",)"
                                                R"("recorded_at":"2025-03-04T09:05:07.123"})"));
        QCOMPARE(stored[0].createdAt.toSecsSinceEpoch(),
                 r->harness->clock->nowLocal().toSecsSinceEpoch());
        QVERIFY(logs.lines().contains(
            QStringLiteral("Ostrel: Queued offline operation: insert on focus_scores")));
        if (checkFails)
            QVERIFY(logs.lines().contains(
                QStringLiteral("Ostrel: Connectivity check failed, queuing: monitor gone")));
        QVERIFY(m_env.proxy->requests().isEmpty());
    }

    void failingOnlineActionIsStored() {
        auto r = rig();
        pelto::testing::LogCapture logs;
        int runs = 0;
        const bool ranOnline = waitTask(r->queue->execute(
            scorePayload(r->userId(), 10), [&runs] { return refusedAction(&runs); },
            QStringLiteral("insert"), QStringLiteral("focus_scores")));
        QVERIFY(!ranOnline);
        QCOMPARE(runs, 1);
        QCOMPARE(r->pending().size(), size_t(1));
        QCOMPARE(logs.lines(),
                 (QStringList{"Ostrel: Online action failed, queuing: backend said no",
                              "Ostrel: Queued offline operation: insert on focus_scores"}));
    }

    void onlineWriteRunsAtOnceAndStoresNothing() {
        auto r = rig();
        SupabaseService *service = r->gateway.get();
        const SupabaseService::FocusScoreUpload upload{
            .score = 77, .recordedAt = r->harness->clock->nowLocal(), .state = "focused"};
        const bool ranOnline = waitTask(r->queue->execute(
            scorePayload(r->userId(), 77),
            [service, upload] { return service->uploadFocusScore(upload); },
            QStringLiteral("insert"), QStringLiteral("focus_scores")));
        QVERIFY(ranOnline);
        QCOMPARE(scoresSent().size(), 1);
        QCOMPARE(scoresSent()[0]["score"].get<int>(), 77);
        QVERIFY(r->pending().empty());
    }

    // An action with a result hands it to the caller when it ran; a stored write has none, since
    // its replay happens later and answers nobody.
    void actionResultReachesTheCallerOnlyWhenItRan_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("stored");
        QTest::addRow("ran online") << true << false << "row-7" << 0;
        QTest::addRow("refused, so stored") << true << true << QString() << 1;
        QTest::addRow("offline, so stored") << false << false << QString() << 1;
    }

    void actionResultReachesTheCallerOnlyWhenItRan() {
        QFETCH(bool, online);
        QFETCH(bool, refuse);
        QFETCH(QString, result);
        QFETCH(int, stored);
        auto r = rig(true, online);
        int runs = 0;
        const std::function<QCoro::Task<QString>()> action = [&runs, refuse] {
            return insertedRow(&runs, refuse);
        };
        const std::optional<QString> id = waitTask(
            r->queue->execute<QString>(scorePayload(r->userId(), 5), action,
                                       QStringLiteral("insert"), QStringLiteral("focus_scores")));
        QCOMPARE(id.value_or(QString()), result);
        QCOMPARE(id.has_value(), !result.isNull());
        QCOMPARE(runs, online ? 1 : 0);
        QCOMPARE(int(r->pending().size()), stored);
    }

    void drainReplaysInOrderAndStopsAtTheFirstFailure_data() {
        QTest::addColumn<bool>("reachesBackend");
        QTest::addRow("refused by the backend") << true;
        QTest::addRow("stored data is not an object") << false;
    }

    void drainReplaysInOrderAndStopsAtTheFirstFailure() {
        QFETCH(bool, reachesBackend);
        auto r = rig();
        waitTask(r->queue->enqueue(scorePayload(r->userId(), 1), QStringLiteral("insert"),
                                   QStringLiteral("focus_scores")));
        if (reachesBackend) {
            ojson refused = scorePayload(r->userId(), 2);
            refused["no_such_column"] = 1;
            waitTask(r->queue->enqueue(refused, QStringLiteral("insert"),
                                       QStringLiteral("focus_scores")));
        } else {
            const auto row = pelto::db::PendingSyncOperationsCompanion::insert(
                QStringLiteral("focus_scores"), QStringLiteral("insert"), QStringLiteral("[1,2]"),
                r->harness->clock->nowLocal());
            waitTask(r->database->insert(&AppDatabase::pendingSyncOperations(), row.toColumns(),
                                         AppDatabase::InsertMode::Plain));
        }
        waitTask(r->queue->enqueue(scorePayload(r->userId(), 3), QStringLiteral("insert"),
                                   QStringLiteral("focus_scores")));
        const auto before = r->pending();
        QCOMPARE(before.size(), size_t(3));

        pelto::testing::LogCapture logs;
        waitTask(r->queue->drainQueue());
        QVERIFY(!r->queue->isDraining());

        QList<int> scores;
        for (const ojson &sent : scoresSent())
            scores << sent["score"].get<int>();
        QCOMPARE(scores, reachesBackend ? (QList<int>{1, 2}) : (QList<int>{1}));
        const auto after = r->pending();
        QCOMPARE(after.size(), size_t(2));
        QCOMPARE(after[0], before[1]);
        QCOMPARE(after[1], before[2]);
        QCOMPARE(logs.lines().value(0), QStringLiteral("Ostrel: Draining offline queue (3 items)"));
        QVERIFY2(logs.lines().value(1).startsWith(QStringLiteral("Ostrel: Failed to drain op ") +
                                                  QString::number(before[1].id) +
                                                  QStringLiteral(": ")),
                 qPrintable(logs.lines().join('\n')));
        QCOMPARE(logs.lines().size(), 2);

        // The next drain starts again with the row that failed.
        m_env.proxy->clear();
        waitTask(r->queue->drainQueue());
        QCOMPARE(scoresSent().size(), reachesBackend ? 1 : 0);
        if (reachesBackend)
            QCOMPARE(scoresSent()[0]["score"].get<int>(), 2);
        QCOMPARE(r->pending().size(), size_t(2));
    }

    void noSecondDrainWhileOneRuns() {
        auto r = rig();
        for (int score : {5, 6})
            waitTask(r->queue->enqueue(scorePayload(r->userId(), score), QStringLiteral("insert"),
                                       QStringLiteral("focus_scores")));
        pelto::testing::LogCapture logs;

        // Starting to monitor with a link replays at once; a change event and a direct call
        // meanwhile start nothing more.
        r->queue->startMonitoring();
        QVERIFY(r->queue->isDraining());
        r->monitor->setOnline(true);
        auto second = startTracking(finished(r->queue->drainQueue()));
        QVERIFY(second->done);
        QVERIFY(r->queue->isDraining());

        QTRY_VERIFY_WITH_TIMEOUT(!r->queue->isDraining(), 20000);
        QCOMPARE(scoresSent().size(), 2);
        QCOMPARE(logs.lines().filter(QStringLiteral("Draining offline queue")).size(), 1);
        QVERIFY2(r->pending().empty(), qPrintable(logs.lines().join('\n')));
    }

    // A write stored while a drain runs (at start-up a session's end, stored behind its create
    // that the drain is replaying) goes in that drain, after the rows before it, instead of
    // waiting for the next start: the retry it armed ends with the emptied queue. Neither that
    // retry coming due nor another drain asked for meanwhile sends any row a second time.
    void writesStoredDuringADrainGoInThatDrain() {
        auto r = rig();
        for (int score : {1, 2})
            waitTask(r->queue->enqueue(scorePayload(r->userId(), score), QStringLiteral("insert"),
                                       QStringLiteral("focus_scores")));
        m_env.proxy->hold("POST", QStringLiteral("/rest/v1/focus_scores"));
        pelto::testing::LogCapture logs;
        r->queue->startMonitoring();
        QTRY_COMPARE_WITH_TIMEOUT(m_env.proxy->heldCount(), 1, 20000);
        QVERIFY(r->queue->isDraining());

        waitTask(r->queue->enqueue(scorePayload(r->userId(), 3), QStringLiteral("insert"),
                                   QStringLiteral("focus_scores")));
        QVERIFY(r->queue->isRetryPending());
        r->clock().advance(r->queue->retryDelay());
        auto second = startTracking(finished(r->queue->drainQueue()));
        QVERIFY(second->done);
        m_env.proxy->passAll();
        m_env.proxy->release();
        QTRY_VERIFY_WITH_TIMEOUT(!r->queue->isDraining(), 20000);

        QList<int> scores;
        for (const ojson &sent : scoresSent())
            scores << sent["score"].get<int>();
        QCOMPARE(scores, (QList<int>{1, 2, 3}));
        QVERIFY2(r->pending().empty(), qPrintable(logs.lines().join('\n')));
        QVERIFY(!r->queue->isRetryPending());
        QCOMPARE(r->queue->retryDelay(), std::chrono::milliseconds(OfflineQueue::kFirstRetryDelay));
        QCOMPARE(logs.lines().filter(QStringLiteral("Draining offline queue")),
                 (QStringList{"Ostrel: Draining offline queue (2 items)",
                              "Ostrel: Draining offline queue (1 items)"}));
    }

    // A stored write must not wait for a change of the network, which on a desktop with one
    // cable may never come.
    void replaysStoredWritesWithoutANetworkChange_data() {
        QTest::addColumn<QString>("trigger");
        QTest::addRow("monitoring starts with a link") << QStringLiteral("start");
        QTest::addRow("the user signs in") << QStringLiteral("sign-in");
        QTest::addRow("retry after a failed online write") << QStringLiteral("retry");
    }
    void replaysStoredWritesWithoutANetworkChange() {
        QFETCH(QString, trigger);
        auto r = rig(false, true);
        const QString email =
            QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) + "@example.test";
        waitTask(
            r->harness->auth()->signUp(email, QStringLiteral("correct horse"), ojson::object()));
        const QString user = r->userId();
        waitTask(r->queue->enqueue(scorePayload(user, 31), QStringLiteral("insert"),
                                   QStringLiteral("focus_scores")));

        if (trigger == QLatin1String("start")) {
            r->queue->startMonitoring();
        } else if (trigger == QLatin1String("sign-in")) {
            waitTask(r->harness->auth()->signOut());
            r->queue->startMonitoring();
            QVERIFY(!r->queue->isDraining());
            m_env.proxy->clear();
            waitTask(
                r->harness->auth()->signInWithPassword(email, QStringLiteral("correct horse")));
        } else {
            r->queue->startMonitoring();
            QTRY_VERIFY_WITH_TIMEOUT(!r->queue->isDraining(), 20000);
            m_env.proxy->clear();
            m_env.proxy->refuse("POST", QStringLiteral("/rest/v1/focus_scores"));
            SupabaseService *service = r->gateway.get();
            const SupabaseService::FocusScoreUpload upload{
                .score = 32, .recordedAt = r->harness->clock->nowLocal(), .state = "focused"};
            waitTask(r->queue->execute(
                scorePayload(user, 32),
                [service, upload] { return service->uploadFocusScore(upload); },
                QStringLiteral("insert"), QStringLiteral("focus_scores")));
            m_env.proxy->passAll();
            QCOMPARE(r->pending().size(), size_t(1));
            QVERIFY(r->queue->isRetryPending());
            r->clock().advance(OfflineQueue::kFirstRetryDelay - 1ms);
            QVERIFY(!r->queue->isDraining());
            QCOMPARE(r->pending().size(), size_t(1));
            m_env.proxy->clear();
            r->clock().advance(1ms);
        }
        QTRY_VERIFY_WITH_TIMEOUT(r->pending().empty(), 20000);
        QTRY_VERIFY(!r->queue->isDraining());
        QVERIFY(!r->queue->isRetryPending());

        pelto::backend::RestQuery query(QStringLiteral("focus_scores"));
        query.eq(QStringLiteral("user_id"), user);
        const ojson rows = waitTask(r->harness->rest()->select(query));
        QList<int> scores;
        for (const ojson &row : rows)
            scores << row["score"].get<int>();
        std::sort(scores.begin(), scores.end());
        QCOMPARE(scores, trigger == QLatin1String("retry") ? (QList<int>{31, 32}) : QList<int>{31});
    }

    // While the backend keeps failing, the retries come after 30 s, then each twice as late, up
    // to 15 minutes; a replay that empties the queue starts the delay over, and without a link
    // the retry leaves it to the monitor's next change event.
    void retriesBackOffWhileTheBackendFails() {
        auto r = rig();
        r->queue->startMonitoring();
        QTRY_VERIFY_WITH_TIMEOUT(!r->queue->isDraining(), 20000);
        m_env.proxy->refuse("POST", QStringLiteral("/rest/v1/focus_scores"));
        waitTask(r->queue->enqueue(scorePayload(r->userId(), 50), QStringLiteral("insert"),
                                   QStringLiteral("focus_scores")));
        m_env.proxy->clear();

        QList<qint64> delays;
        for (int attempt = 0; attempt < 7; ++attempt) {
            QVERIFY(r->queue->isRetryPending());
            const std::chrono::milliseconds delay = r->queue->retryDelay();
            delays << std::chrono::duration_cast<std::chrono::seconds>(delay).count();
            r->clock().advance(delay - 1ms);
            QCOMPARE(scoresSent().size(), attempt);
            r->clock().advance(1ms);
            QTRY_COMPARE_WITH_TIMEOUT(scoresSent().size(), attempt + 1, 20000);
            QTRY_VERIFY(!r->queue->isDraining());
        }
        QCOMPARE(delays, (QList<qint64>{30, 60, 120, 240, 480, 900, 900}));
        QCOMPARE(r->pending().size(), size_t(1));

        m_env.proxy->passAll();
        r->clock().advance(r->queue->retryDelay());
        QTRY_VERIFY_WITH_TIMEOUT(r->pending().empty(), 20000);
        QTRY_VERIFY(!r->queue->isDraining());
        QVERIFY(!r->queue->isRetryPending());
        QCOMPARE(r->queue->retryDelay(), std::chrono::milliseconds(OfflineQueue::kFirstRetryDelay));

        // Stored while offline: the retry finds no link and arms nothing further.
        r->monitor->setLinks({ConnectivityMonitor::LinkKind::None});
        waitTask(r->queue->enqueue(scorePayload(r->userId(), 51), QStringLiteral("insert"),
                                   QStringLiteral("focus_scores")));
        m_env.proxy->clear();
        r->clock().advance(OfflineQueue::kFirstRetryDelay);
        QTRY_VERIFY(!r->queue->isRetryPending());
        QVERIFY(m_env.proxy->requests().isEmpty());
        QCOMPARE(r->pending().size(), size_t(1));
    }

    // Writes stored for one user neither block nor travel with the next user's session; they
    // go out when their own user signs in again.
    void holdsWritesOfAnotherUserUntilTheySignIn() {
        auto r = rig(false, true);
        const QString email =
            QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) + "@example.test";
        waitTask(
            r->harness->auth()->signUp(email, QStringLiteral("correct horse"), ojson::object()));
        const QString first = r->userId();
        waitTask(r->queue->enqueue(scorePayload(first, 61), QStringLiteral("insert"),
                                   QStringLiteral("focus_scores")));
        waitTask(r->harness->auth()->signOut());
        BackendTestEnv::signUp(*r->harness);
        const QString second = r->userId();
        for (int score : {71, 72})
            waitTask(r->queue->enqueue(scorePayload(second, score), QStringLiteral("insert"),
                                       QStringLiteral("focus_scores")));
        m_env.proxy->clear();
        pelto::testing::LogCapture logs;

        r->queue->startMonitoring();
        QTRY_VERIFY_WITH_TIMEOUT(r->pending().size() == 1, 20000);
        QTRY_VERIFY(!r->queue->isDraining());
        QList<int> scores;
        for (const ojson &sent : scoresSent()) {
            QCOMPARE(QString::fromStdString(sent["user_id"].get<std::string>()), second);
            scores << sent["score"].get<int>();
        }
        QCOMPARE(scores, (QList<int>{71, 72}));
        QVERIFY(logs.lines().contains(
            QStringLiteral("Ostrel: Holding 1 stored operations of another user")));
        QVERIFY(logs.lines().contains(QStringLiteral("Ostrel: Draining offline queue (2 items)")));
        QVERIFY(!r->queue->isRetryPending());

        // The next drain of the second user still sends nothing of the first.
        m_env.proxy->clear();
        waitTask(r->queue->drainQueue());
        QVERIFY(scoresSent().isEmpty());

        waitTask(r->harness->auth()->signOut());
        waitTask(r->harness->auth()->signInWithPassword(email, QStringLiteral("correct horse")));
        QTRY_VERIFY_WITH_TIMEOUT(r->pending().empty(), 20000);
        QCOMPARE(scoresSent().size(), 1);
        pelto::backend::RestQuery query(QStringLiteral("focus_scores"));
        query.eq(QStringLiteral("user_id"), first);
        const ojson rows = waitTask(r->harness->rest()->select(query));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0]["score"].get<int>(), 61);
    }

    // A sign-out while a drain runs stops it before the next row: no stored write goes out
    // under another session or none.
    void signOutDuringADrainStopsIt() {
        auto r = rig();
        for (int score : {81, 82})
            waitTask(r->queue->enqueue(scorePayload(r->userId(), score), QStringLiteral("insert"),
                                       QStringLiteral("focus_scores")));
        auto drain = startTracking(finished(r->queue->drainQueue()));
        QVERIFY(r->queue->isDraining());
        auto signOut = startTracking(finished(r->harness->auth()->signOut()));
        QTRY_VERIFY_WITH_TIMEOUT(drain->done && signOut->done, 20000);
        QVERIFY(!drain->error);
        QVERIFY(scoresSent().isEmpty());
        QCOMPARE(r->pending().size(), size_t(2));
    }

    void noDrainWithoutUserOrLink_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("monitoring");
        QTest::addRow("signed out") << false << true << true;
        QTest::addRow("event without a link") << true << false << true;
        QTest::addRow("monitoring stopped") << true << true << false;
    }

    void noDrainWithoutUserOrLink() {
        QFETCH(bool, signedIn);
        QFETCH(bool, online);
        QFETCH(bool, monitoring);
        auto r = rig(signedIn, false);
        waitTask(r->queue->enqueue(scorePayload(QStringLiteral("u-1"), 9), QStringLiteral("insert"),
                                   QStringLiteral("focus_scores")));
        r->queue->startMonitoring();
        if (!monitoring)
            r->queue->stopMonitoring();
        m_env.proxy->clear();

        r->monitor->setOnline(online);
        QVERIFY(!r->queue->isDraining());
        QCOMPARE(r->pending().size(), size_t(1));
        QVERIFY(m_env.proxy->requests().isEmpty());
    }

    void emptyQueueLogsNothing() {
        auto r = rig();
        pelto::testing::LogCapture logs;
        waitTask(r->queue->drainQueue());
        QVERIFY(!r->queue->isDraining());
        QVERIFY(logs.lines().isEmpty());
    }

    void writeStoredOfflineReachesTheBackendWhenTheLinkReturns() {
        auto r = rig(true, false);
        r->queue->startMonitoring();
        SupabaseService *service = r->gateway.get();
        const SupabaseService::FocusScoreUpload upload{
            .score = 42, .recordedAt = r->harness->clock->nowLocal(), .state = "drifting"};
        int runs = 0;
        waitTask(r->queue->execute(
            scorePayload(r->userId(), 42),
            [&runs, service, upload] {
                ++runs;
                return service->uploadFocusScore(upload);
            },
            QStringLiteral("insert"), QStringLiteral("focus_scores")));
        QCOMPARE(runs, 0);
        QCOMPARE(r->pending().size(), size_t(1));

        r->monitor->setOnline(true);
        QVERIFY(r->queue->isDraining());
        QTRY_VERIFY_WITH_TIMEOUT(!r->queue->isDraining(), 20000);
        QVERIFY(r->pending().empty());

        pelto::backend::RestQuery query(QStringLiteral("focus_scores"));
        query.eq(QStringLiteral("user_id"), r->userId());
        const ojson rows = waitTask(r->harness->rest()->select(query));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0]["score"].get<int>(), 42);
        QVERIFY(rows[0]["state"] == ojson("focused"));
    }

    void storedRowsSurviveARestartOfTheDatabase() {
        auto r = rig();
        const QString path = r->database->filePath();
        for (int score : {11, 12})
            waitTask(r->queue->enqueue(scorePayload(r->userId(), score), QStringLiteral("insert"),
                                       QStringLiteral("focus_scores")));
        r->queue.reset();
        r->database.reset();

        r->database = std::make_unique<AppDatabase>(path);
        r->queue = std::make_unique<OfflineQueue>(r->database.get(), r->gateway.get(),
                                                  r->monitor.get(), r->harness->clock.get());
        QCOMPARE(r->pending().size(), size_t(2));
        waitTask(r->queue->drainQueue());
        QList<int> scores;
        for (const ojson &sent : scoresSent())
            scores << sent["score"].get<int>();
        QCOMPARE(scores, (QList<int>{11, 12}));
        QVERIFY(r->pending().empty());
    }

    void databaseFailures() {
        auto r = rig(true, false);
        // A file where the database's folder must be: every statement fails.
        const QString blocker = m_env.freshPath();
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        r->queue.reset();
        r->database = std::make_unique<AppDatabase>(blocker + QStringLiteral("/pelto.db"));
        r->queue = std::make_unique<OfflineQueue>(r->database.get(), r->gateway.get(),
                                                  r->monitor.get(), r->harness->clock.get());
        pelto::testing::LogCapture logs;

        // A write that cannot be stored does not vanish quietly: it waits in memory for the file,
        // and the database says so.
        int runs = 0;
        waitTask(r->queue->execute(
            scorePayload(r->userId(), 1), [&runs] { return countedAction(&runs); },
            QStringLiteral("insert"), QStringLiteral("focus_scores")));
        QCOMPARE(runs, 0);
        QVERIFY(r->database->writeProblem().has_value());
        QCOMPARE(r->database->writeProblem()->waitingTables,
                 QStringList{AppDatabase::pendingSyncOperations().name()});

        // A drain whose read fails clears its flag; the failure is logged, nothing else happens.
        r->queue->startMonitoring();
        r->monitor->setOnline(true);
        QTRY_VERIFY_WITH_TIMEOUT(!r->queue->isDraining(), 20000);
        QTRY_VERIFY(
            !logs.lines().filter(QStringLiteral("Ostrel: Offline queue drain failed: ")).isEmpty());
        QVERIFY(m_env.proxy->requests().isEmpty());
    }

private:
    GatewayTestEnv m_env;
};

QTEST_GUILESS_MAIN(OfflineQueueTest)
#include "OfflineQueueTest.moc"
