#include "BackendTestEnv.h"
#include "core/database/AppDatabase.h"
#include "core/database/PendingSyncOperationsCompanion.h"
#include "core/services/backend/RestClient.h"
#include "core/services/backend/RestQuery.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <map>
#include <sys/prctl.h>

using pelto::db::AppDatabase;
using ojson = nlohmann::ordered_json;

namespace {

constexpr int kRounds = 12;
constexpr int kWritesPerRound = 20;
// The kill lands this long (at most) after the replay announced itself.
constexpr int kLatestKillMs = 400;

} // namespace

// The App's replay of stored backend writes, in a process of its own, killed with SIGKILL at a
// random moment of its replay, round after round, with new writes stored before each round; then
// left to finish. Every stored write must then be on the backend, as it was stored, at least
// once. Prints how many were lost and how many arrived twice (a kill between the backend's answer
// and the local delete sends a row again: at least once is the promise, not exactly once).
class AppReplayTest : public QObject {
    Q_OBJECT

    BackendTestEnv m_env;
    QTemporaryDir m_dir;

    // Stores `count` writes for `user`, numbered from `first` (the number goes in social_seconds,
    // which no other write shares).
    std::vector<ojson> store(const QString &dbPath, const QString &user, int first, int count) {
        AppDatabase database(dbPath);
        std::vector<ojson> stored;
        for (int n = first; n < first + count; ++n) {
            ojson data = ojson::object();
            data["user_id"] = user.toStdString();
            data["score"] = n % 101;
            data["state"] = n % 3 == 0 ? "drifting" : "focused";
            data["switch_count"] = n % 7;
            data["social_seconds"] = n;
            data["micro_session_count"] = n % 5;
            data["recorded_at"] = QDateTime(QDate(2026, 3, 1), QTime(8, 0))
                                      .addSecs(n)
                                      .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
                                      .toStdString();
            const auto row = pelto::db::PendingSyncOperationsCompanion::insert(
                QStringLiteral("focus_scores"), QStringLiteral("insert"),
                QString::fromStdString(data.dump()), QDateTime::currentDateTime());
            waitTask(database.insert(&AppDatabase::pendingSyncOperations(), row.toColumns(),
                                     AppDatabase::InsertMode::Plain));
            stored.push_back(std::move(data));
        }
        return stored;
    }

    qint64 pendingIn(const QString &dbPath) {
        AppDatabase database(dbPath);
        return qint64(waitTask(database.select(&AppDatabase::pendingSyncOperations(),
                                               pelto::db::Filter(), {}, std::nullopt))
                          .size());
    }

    std::unique_ptr<QProcess> startChild(const QString &dbPath, const QString &prefsPath) {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::MergedChannels);
        child->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        child->start(QStringLiteral(PELTO_REPLAY_CHILD_PATH),
                     {dbPath, prefsPath, m_env.server.baseUrl().toString()});
        return child;
    }

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }

    void killedReplaysLoseNoStoredWrite() {
        auto harness = m_env.signedInClient(QStringLiteral("Replayer"));
        const QString user = harness->userId();
        QVERIFY(harness->prefs->flush());
        const QString dbPath = m_dir.filePath(QStringLiteral("pelto.db"));
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        std::printf("app-replay: seed %u\n", seed);

        std::vector<ojson> stored;
        int killedWhileReplaying = 0;
        for (int round = 0; round < kRounds; ++round) {
            for (ojson &data : store(dbPath, user, round * kWritesPerRound, kWritesPerRound))
                stored.push_back(std::move(data));
            auto child = startChild(dbPath, harness->prefsPath);
            QVERIFY(child->waitForStarted(10000));
            QByteArray output;
            QDeadlineTimer announced(20000);
            while (!output.contains("Ostrel: Draining offline queue") &&
                   child->state() == QProcess::Running && !announced.hasExpired()) {
                child->waitForReadyRead(50);
                output += child->readAll();
            }
            QVERIFY2(!announced.hasExpired(), output.constData());
            const int delay = int(random.bounded(kLatestKillMs + 1));
            QDeadlineTimer killAt(delay);
            while (child->state() == QProcess::Running && !killAt.hasExpired())
                child->waitForFinished(int(std::max<qint64>(1, killAt.remainingTime())));
            if (child->state() == QProcess::Running) {
                ::kill(pid_t(child->processId()), SIGKILL);
                ++killedWhileReplaying;
            }
            // waitForFinished() answers false for a child that has already gone.
            QVERIFY(child->state() == QProcess::NotRunning || child->waitForFinished(10000));
        }

        // Left alone, the next run replays whatever the kills left behind.
        auto last = startChild(dbPath, harness->prefsPath);
        QVERIFY(last->waitForFinished(60000));
        QVERIFY2(last->exitStatus() == QProcess::NormalExit && last->exitCode() == 0,
                 last->readAll().constData());
        QCOMPARE(pendingIn(dbPath), qint64(0));

        pelto::backend::RestQuery query(QStringLiteral("focus_scores"));
        query.eq(QStringLiteral("user_id"), user);
        const ojson rows = waitTask(harness->rest()->select(query));
        std::map<qint64, std::vector<ojson>> arrived;
        for (const ojson &row : rows)
            arrived[row["social_seconds"].get<qint64>()].push_back(row);
        int lost = 0;
        int twice = 0;
        int altered = 0;
        for (const ojson &data : stored) {
            const auto found = arrived.find(data["social_seconds"].get<qint64>());
            if (found == arrived.end()) {
                ++lost;
                continue;
            }
            if (found->second.size() > 1)
                ++twice;
            for (const ojson &row : found->second)
                for (const auto &[key, value] : data.items())
                    if (row[key] != value) {
                        ++altered;
                        qWarning("stored %s arrived as %s", data.dump().c_str(),
                                 row.dump().c_str());
                    }
        }
        std::printf("app-replay: %d of %d kills landed mid-replay, %d rows arrived altered\n",
                    killedWhileReplaying, kRounds, altered);
        std::printf("app-replay: %d rounds, %zu stored writes, %d lost, %d replayed twice\n",
                    kRounds, stored.size(), lost, twice);
        std::fflush(stdout);
        QCOMPARE(lost, 0);
        QCOMPARE(altered, 0);
    }
};

QTEST_GUILESS_MAIN(AppReplayTest)
#include "AppReplayTest.moc"
