// Taking the agent's rows: the 2-second poll stream, the start-up copy, the title rewrite and
// the file modes, against agent databases built by the fixture; time moves by a fake clock.
#include "AgentDbFixture.h"
#include "BridgeTestSupport.h"

#include "core/platform/FakeClock.h"
#include "data/datasources/agent/AgentBridgeService.h"

#include <QCoro/QCoroTask>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace std::chrono_literals;
using namespace pelto;
using data::AgentBridgeService;
using data::AgentEventStream;
using domain::ActivityEvent;
using testing::AgentDbFixture;
using testing::IsolatedHome;
using testing::LogCapture;

namespace {

const QDateTime kNow(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);

QStringList ids(const QList<ActivityEvent> &events) {
    QStringList out;
    for (const ActivityEvent &event : events) {
        out << event.id;
    }
    return out;
}

QStringList agentIds(qint64 first, qint64 last) {
    QStringList out;
    for (qint64 id = first; id <= last; ++id) {
        out << QStringLiteral("agent_%1").arg(id);
    }
    return out;
}

void insertSwitches(AgentDbFixture &db, int count) {
    db.begin();
    for (int i = 0; i < count; ++i) {
        db.insert(kNow.addSecs(-3600 + i), QStringLiteral("appSwitch"), QStringLiteral("org.app"),
                  QStringLiteral("title %1").arg(i));
    }
    db.commit();
}

// Plays the agent holding its write lock: another thread opens its own connection, takes the
// lock and gives it back after `hold`, from a timer of its own event loop.
class LockHolder : public QThread {
public:
    LockHolder(QString path, std::chrono::milliseconds hold)
        : m_path(std::move(path))
        , m_hold(hold) {}
    QSemaphore locked;
    // Set just before the lock is let go.
    std::atomic<bool> releasing = false;

protected:
    void run() override {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "INSERT INTO events (timestamp, type, bundle_id, synced) VALUES "
                     "('2025-03-07T11:59:59Z', 'appSwitch', 'org.late', 0)",
                     nullptr, nullptr, nullptr);
        locked.release();
        QTimer::singleShot(m_hold, [] { QThread::currentThread()->quit(); });
        exec();
        releasing = true;
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }

private:
    QString m_path;
    std::chrono::milliseconds m_hold;
};

mode_t modeOf(const QString &path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

} // namespace

class AgentIntakeTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<IsolatedHome> m_home;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<AgentBridgeService> m_bridge;

    QList<ActivityEvent> m_received;

    std::unique_ptr<AgentEventStream> listeningStream() {
        auto stream = m_bridge->eventStream();
        connect(stream.get(), &AgentEventStream::eventReceived, this,
                [this](const ActivityEvent &event) { m_received.append(event); });
        stream->listen();
        return stream;
    }

private slots:
    void init() {
        m_home = std::make_unique<IsolatedHome>();
        m_log = std::make_unique<LogCapture>();
        m_clock = std::make_unique<platform::FakeClock>(kNow.toLocalTime());
        AgentBridgeService::Dependencies deps;
        deps.clock = m_clock.get();
        deps.agentSearchDirs = {m_home->root()};
        m_bridge = std::make_unique<AgentBridgeService>(deps);
        m_received.clear();
    }

    void cleanup() {
        m_bridge.reset();
        m_clock.reset();
        m_log.reset();
        m_home.reset();
    }

    void pollTakesTheOldestFiveHundredEveryTwoSeconds() {
        AgentDbFixture db;
        insertSwitches(db, 1200);
        auto stream = listeningStream();

        m_clock->advance(1999ms);
        QVERIFY(m_received.isEmpty());
        m_clock->advance(1ms);
        QCOMPARE(ids(m_received), agentIds(1, 500));
        QCOMPARE(db.untakenIds().first(), 501);
        QCOMPARE(m_log->lines(), QStringList{"AgentBridge: Polling DB opened"});

        m_clock->advance(2s);
        QCOMPARE(ids(m_received.mid(500)), agentIds(501, 1000));
        m_clock->advance(2s);
        QCOMPARE(ids(m_received.mid(1000)), agentIds(1001, 1200));
        QVERIFY(db.untakenIds().isEmpty());
        m_clock->advance(2s);
        QCOMPARE(m_received.size(), 1200);
        // One connection for the whole subscription.
        QCOMPARE(m_log->lines().count("AgentBridge: Polling DB opened"), 1);
    }

    // A stamp that does not parse takes the time of the pass that reads it.
    void rowsBecomeEvents_data() {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("bundleId"); // "<null>" for NULL
        QTest::addColumn<QString>("title");    // "<null>" for NULL
        QTest::addColumn<QString>("expected"); // type|bundle|title|timestamp, or "" for none

        QTest::addRow("application switch")
            << "2025-03-07T10:00:00Z"
            << "appSwitch"
            << "org.gnome.Terminal"
            << "~ — bash"
            << "appSwitch|org.gnome.Terminal|~ — bash|2025-03-07T10:00:00.000Z";
        QTest::addRow("window change") << "2025-03-07T10:00:01Z"
                                       << "windowChange"
                                       << "code"
                                       << "main.cpp"
                                       << "tabChange|code|main.cpp|2025-03-07T10:00:01.000Z";
        QTest::addRow("idle without a title") << "2025-03-07T10:05:00Z"
                                              << "idle"
                                              << "code"
                                              << "<null>"
                                              << "idleStart|code|<null>|2025-03-07T10:05:00.000Z";
        QTest::addRow("active before any application")
            << "2025-03-07T10:06:00Z"
            << "active"
            << "<null>"
            << "<null>"
            << "idleEnd|unknown|<null>|2025-03-07T10:06:00.000Z";
        QTest::addRow("unknown type") << "2025-03-07T10:07:00Z"
                                      << "focus"
                                      << "code"
                                      << "x"
                                      << "";
        QTest::addRow("stamp that does not parse") << "yesterday"
                                                   << "appSwitch"
                                                   << "code"
                                                   << "x"
                                                   << "appSwitch|code|x|2025-03-07T12:00:02.000Z";
    }

    void rowsBecomeEvents() {
        QFETCH(QString, stamp);
        QFETCH(QString, type);
        QFETCH(QString, bundleId);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        const auto optional = [](const QString &v) {
            return v == QLatin1String("<null>") ? std::nullopt : std::optional<QString>(v);
        };
        AgentDbFixture db;
        db.insertStamp(QStringLiteral("2025-03-07T09:00:00Z"), QStringLiteral("appSwitch"),
                       QStringLiteral("org.before"));
        db.insertStamp(stamp, type, optional(bundleId), optional(title));
        db.insertStamp(QStringLiteral("2025-03-07T11:00:00Z"), QStringLiteral("appSwitch"),
                       QStringLiteral("org.after"));

        auto stream = listeningStream();
        m_clock->advance(2s);
        QVERIFY(db.untakenIds().isEmpty());
        QStringList expectedIds{"agent_1", "agent_3"};
        if (!expected.isEmpty()) {
            expectedIds.insert(1, QStringLiteral("agent_2"));
        }
        QCOMPARE(ids(m_received), expectedIds);
        if (expected.isEmpty()) {
            return;
        }
        const ActivityEvent &event = m_received.at(1);
        QCOMPARE(QStringLiteral("%1|%2|%3|%4")
                     .arg(domain::nameOf(event.type), event.appBundleId,
                          event.windowTitle.value_or(QStringLiteral("<null>")),
                          event.timestamp.toUTC().toString(Qt::ISODateWithMs)),
                 expected);
        QCOMPARE(event.category, domain::AppCategory::unknown);
        QVERIFY(!event.isPrivate);
        QVERIFY(!event.url && !event.domain && !event.durationSeconds);
    }

    void noDatabaseNoPass() {
        auto stream = listeningStream();
        m_clock->advance(6s);
        QVERIFY(m_log->lines().isEmpty());
        AgentDbFixture db;
        insertSwitches(db, 2);
        m_clock->advance(2s);
        QCOMPARE(m_received.size(), 2);
    }

    void aFailedPassTakesNothingAndTheNextReadsTheRowsAgain() {
        AgentDbFixture db;
        insertSwitches(db, 10);
        db.failMarkingRow(7);
        auto stream = listeningStream();
        m_clock->advance(2s);
        QVERIFY(m_received.isEmpty());
        QCOMPARE(db.untakenIds().size(), 10);
        QCOMPARE(m_log->lines().last(), QStringLiteral("AgentBridge: Poll error: injected fault"));

        db.exec(QStringLiteral("DROP TRIGGER fail_marking_7"));
        m_clock->advance(2s);
        QCOMPARE(ids(m_received), agentIds(1, 10));
        // The failed pass dropped its connection; the next one opened a new one.
        QCOMPARE(m_log->lines().count("AgentBridge: Polling DB opened"), 2);
    }

    void cancellingStopsThePollAndClosesTheConnection() {
        AgentDbFixture db;
        insertSwitches(db, 3);
        auto stream = listeningStream();
        m_clock->advance(2s);
        QCOMPARE(m_received.size(), 3);
        stream->cancel();
        QCOMPARE(m_log->lines().last(),
                 QStringLiteral("AgentBridge: Polling stopped, DB disposed"));
        insertSwitches(db, 2);
        m_clock->advance(10s);
        QCOMPARE(m_received.size(), 3);
        QVERIFY(!stream->listen());
        QCOMPARE(db.untakenIds().size(), 2);
    }

    void aListenerThatCancelsStopsTheRestOfThePass() {
        AgentDbFixture db;
        insertSwitches(db, 5);
        auto stream = m_bridge->eventStream();
        AgentEventStream *raw = stream.get();
        connect(raw, &AgentEventStream::eventReceived, this, [this, raw](const ActivityEvent &e) {
            m_received.append(e);
            raw->cancel();
        });
        raw->listen();
        m_clock->advance(2s);
        QCOMPARE(ids(m_received), QStringList{"agent_1"});
    }

    void aListenerThatDeletesTheStreamIsSafe() {
        AgentDbFixture db;
        insertSwitches(db, 5);
        auto stream = m_bridge->eventStream();
        connect(stream.get(), &AgentEventStream::eventReceived, this,
                [this, &stream](const ActivityEvent &e) {
                    m_received.append(e);
                    stream.reset();
                });
        stream->listen();
        m_clock->advance(2s);
        QCOMPARE(m_received.size(), 1);
    }

    void writesWaitForTheAgentsLock_data() {
        QTest::addColumn<QString>("operation");
        QTest::addRow("poll") << "poll";
        QTest::addRow("start-up copy") << "copy";
        QTest::addRow("title rewrite") << "rewrite";
    }

    void writesWaitForTheAgentsLock() {
        QFETCH(QString, operation);
        AgentDbFixture db;
        db.insert(kNow.addDays(-2), QStringLiteral("appSwitch"), QStringLiteral("code"),
                  QStringLiteral("secret.txt"));
        LockHolder holder(db.path(), 100ms);
        holder.start();
        holder.locked.acquire();

        if (operation == QLatin1String("poll")) {
            auto stream = listeningStream();
            m_clock->advance(2s);
            QCOMPARE(m_received.size(), 1);
        } else if (operation == QLatin1String("copy")) {
            // Reading needs no lock; marking waits for the agent's.
            const auto batch = QCoro::waitFor(m_bridge->readBacklog(0));
            QCOMPARE(ids(batch.events), QStringList{"agent_1"});
            QVERIFY(QCoro::waitFor(m_bridge->markBacklogTaken(batch.rowIds)));
            QCOMPARE(db.takenIds(), QList<qint64>{1});
        } else {
            QCoro::waitFor(m_bridge->cleanupSensitiveTitles());
            QCOMPARE(db.title(1), std::optional<QString>(QStringLiteral("productive")));
        }
        holder.wait();
        QVERIFY(!m_log->lines().join('\n').contains(QLatin1String("error")));
        QVERIFY(!m_log->lines().join('\n').contains(QLatin1String("failed")));
    }

    // The copy and the title rewrite wait for the agent's lock on a worker thread: the call
    // comes back while the agent still writes, and the work completes once it is done.
    void longWritesLeaveTheCallingThreadFree_data() {
        QTest::addColumn<bool>("copy");
        QTest::addRow("start-up copy") << true;
        QTest::addRow("title rewrite") << false;
    }

    void longWritesLeaveTheCallingThreadFree() {
        QFETCH(bool, copy);
        AgentDbFixture db;
        db.insert(kNow.addDays(-2), QStringLiteral("appSwitch"), QStringLiteral("code"),
                  QStringLiteral("secret.txt"));
        // Shorter than the UI thread's own busy timeout, so work done on the calling thread
        // would wait for the lock rather than fail.
        LockHolder holder(db.path(), 200ms);
        holder.start();
        holder.locked.acquire();

        if (copy) {
            QCoro::Task<bool> task = m_bridge->markBacklogTaken({1});
            QVERIFY(!holder.releasing);
            QVERIFY(QCoro::waitFor(std::move(task)));
            QCOMPARE(db.takenIds(), QList<qint64>{1});
        } else {
            QCoro::Task<void> task = m_bridge->cleanupSensitiveTitles();
            QVERIFY(!holder.releasing);
            QCoro::waitFor(std::move(task));
            QCOMPARE(db.title(1), std::optional<QString>(QStringLiteral("productive")));
        }
        holder.wait();
    }

    // The copy reads the rows waiting at start-up 5,000 at a time and takes none of them: it
    // marks them itself once they are stored. The live stream leaves them alone and gets only
    // what the agent writes afterwards.
    void startupCopyReadsTheBacklogInBatchesWithoutTakingIt() {
        AgentDbFixture db;
        insertSwitches(db, 5200);
        auto stream = listeningStream();

        const auto first = QCoro::waitFor(m_bridge->readBacklog(0));
        QCOMPARE(first.events.size(), 5000);
        QCOMPARE(first.events.first().id, QStringLiteral("agent_1"));
        QCOMPARE(first.events.last().id, QStringLiteral("agent_5000"));
        QCOMPARE(first.rowIds.last(), 5000);
        const auto second = QCoro::waitFor(m_bridge->readBacklog(5000));
        QCOMPARE(ids(second.events), agentIds(5001, 5200));
        QCOMPARE(db.untakenIds().size(), 5200);
        QCOMPARE(m_log->lines(), (QStringList{"AgentBridge: Read 5000 unsynced events",
                                              "AgentBridge: Read 200 unsynced events"}));

        db.insert(kNow, QStringLiteral("appSwitch"), QStringLiteral("org.new"));
        m_clock->advance(2s);
        QCOMPARE(ids(m_received), QStringList{"agent_5201"});
        QVERIFY(QCoro::waitFor(m_bridge->readBacklog(5200)).rowIds.isEmpty());
        QCOMPARE(db.untakenIds().size(), 5200);
    }

    // Marking is all or none: a fault part-way leaves every row waiting.
    void markingFailingPartWayTakesNoRow() {
        AgentDbFixture db;
        insertSwitches(db, 1200);
        // The third batch of marks fails, after two batches of 500 went through.
        db.failMarkingRow(1100);
        const auto batch = QCoro::waitFor(m_bridge->readBacklog(0));
        QCOMPARE(batch.rowIds.size(), 1200);
        QVERIFY(!QCoro::waitFor(m_bridge->markBacklogTaken(batch.rowIds)));
        QCOMPARE(db.untakenIds().size(), 1200);
        QCOMPARE(m_log->lines(), (QStringList{"AgentBridge: Read 1200 unsynced events",
                                              "AgentBridge: Failed to mark events taken: "
                                              "injected fault"}));
    }

    // Without an agent database at start-up, everything the agent writes later is the live
    // stream's.
    void startupCopyWithoutDatabase() {
        auto stream = listeningStream();
        const auto batch = QCoro::waitFor(m_bridge->readBacklog(0));
        QVERIFY(batch.rowIds.isEmpty());
        QCOMPARE(m_log->lines(),
                 QStringList{QStringLiteral("AgentBridge: Database not found at ") +
                             m_home->dataHome() + QStringLiteral("/pelto/agent_events.db")});
        AgentDbFixture db;
        insertSwitches(db, 3);
        m_clock->advance(2s);
        QCOMPARE(ids(m_received), agentIds(1, 3));
    }

    void startupCopyOfAnEmptyQueue() {
        AgentDbFixture db;
        const auto batch = QCoro::waitFor(m_bridge->readBacklog(0));
        QVERIFY(batch.rowIds.isEmpty());
        QVERIFY(m_log->lines().isEmpty());
    }

    void intakeRestrictsTheFilesToTheirOwner() {
        AgentDbFixture db;
        insertSwitches(db, 1);
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QVERIFY(QFileInfo::exists(db.path() + suffix));
            ::chmod(QFile::encodeName(db.path() + suffix).constData(), 0644);
        }
        QCoro::waitFor(m_bridge->readBacklog(0));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QCOMPARE(modeOf(db.path() + suffix), mode_t(0600));
        }
    }

    void titleRewrite_data() {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<QString>("title"); // "<null>" for NULL
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("expected");

        QTest::addRow("editor") << qint64(90'000) << "code"
                                << "secret.cpp" << false << "productive";
        QTest::addRow("video site") << qint64(90'000) << "firefox"
                                    << "Song - YouTube" << true << "distraction";
        QTest::addRow("NULL title") << qint64(90'000) << "code"
                                    << "<null>" << false << "<null>";
        QTest::addRow("empty title") << qint64(90'000) << "code"
                                     << "" << false << "";
        QTest::addRow("already a label") << qint64(90'000) << "firefox"
                                         << "productive" << false << "productive";
        QTest::addRow("younger than a day") << qint64(86'000) << "code"
                                            << "secret.cpp" << false << "secret.cpp";
        QTest::addRow("the cutoff's own second") << qint64(86'400) << "code"
                                                 << "secret.cpp" << false << "secret.cpp";
        QTest::addRow("one second older") << qint64(86'401) << "code"
                                          << "secret.cpp" << false << "productive";
    }

    void titleRewrite() {
        QFETCH(qint64, ageSeconds);
        QFETCH(QString, bundleId);
        QFETCH(QString, title);
        QFETCH(bool, taken);
        QFETCH(QString, expected);
        const auto optional = [](const QString &v) {
            return v == QLatin1String("<null>") ? std::nullopt : std::optional<QString>(v);
        };
        AgentDbFixture db;
        // A fraction of a second on the clock: rows of the cutoff's second stay.
        m_clock->setNowLocal(kNow.addMSecs(250).toLocalTime());
        const qint64 id = db.insert(kNow.addSecs(-ageSeconds), QStringLiteral("appSwitch"),
                                    bundleId, optional(title));
        if (taken) {
            db.exec(QStringLiteral("UPDATE events SET synced = 1"));
        }
        QCoro::waitFor(m_bridge->cleanupSensitiveTitles());
        QCOMPARE(db.title(id), optional(expected));
        const bool rewritten = optional(expected) != optional(title);
        QCOMPARE(m_log->lines(),
                 rewritten ? QStringList{"AgentBridge: Cleaned 1 sensitive window titles (older "
                                         "than 24 h)"}
                           : QStringList{});
    }

    // Rows are rewritten in transactions of several hundred; a row that fails leaves every row
    // before it rewritten, also those of its own transaction.
    void titleRewriteFailingPartWayKeepsWhatItDid_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("failing");
        QTest::addRow("second of three") << 3 << 2;
        QTest::addRow("inside a later transaction") << 1200 << 700;
    }

    void titleRewriteFailingPartWayKeepsWhatItDid() {
        QFETCH(int, rows);
        QFETCH(int, failing);
        AgentDbFixture db;
        db.begin();
        for (int i = 0; i < rows; ++i) {
            db.insert(kNow.addDays(-2), QStringLiteral("appSwitch"), QStringLiteral("code"),
                      QStringLiteral("file %1").arg(i));
        }
        db.commit();
        db.exec(QStringLiteral("CREATE TRIGGER no_rewrite BEFORE UPDATE OF window_title ON events "
                               "WHEN NEW.id = %1 BEGIN SELECT RAISE(ABORT, 'row %1 is locked'); "
                               "END")
                    .arg(failing));
        QCoro::waitFor(m_bridge->cleanupSensitiveTitles());
        QCOMPARE(db.count(QStringLiteral("window_title = 'productive'")), failing - 1);
        QCOMPARE(db.title(failing - 1), std::optional<QString>(QStringLiteral("productive")));
        QCOMPARE(db.title(failing),
                 std::optional<QString>(QStringLiteral("file %1").arg(failing - 1)));
        QCOMPARE(m_log->lines(),
                 QStringList{QStringLiteral("AgentBridge: Title cleanup failed: row %1 is locked")
                                 .arg(failing)});
    }
};

QTEST_GUILESS_MAIN(AgentIntakeTest)
#include "AgentIntakeTest.moc"
