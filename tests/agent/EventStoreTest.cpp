#include "EventStore.h"
#include "AgentError.h"
#include "AgentTestSupport.h"
#include "FakeClock.h"
#include "InstanceLock.h"
#include "Logger.h"
#include "TimerQueue.h"

#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>
#include <thread>

using namespace pelto::agent;
using agenttest::eventRows;
using agenttest::execSql;
using agenttest::fullEventRows;
using agenttest::logMessages;
using agenttest::queryText;

// The event database is the one format the agent shares with the App and the digest: these tests
// read it back the way they do, from a real file in a temporary folder.
class EventStoreTest : public QObject {
    Q_OBJECT

private:
    QString folder() const { return m_dir->path() + "/data/pelto"; }
    QString dbPath() const { return folder() + "/agent_events.db"; }
    QString logPath() const { return m_dir->path() + "/agent.log"; }

    std::unique_ptr<EventStore> openStore() {
        return std::make_unique<EventStore>(*m_logger, m_clock, folder().toStdString());
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_clock.setWall(FakeClock::at("2025-03-07T14:05:09.700Z"));
        m_logger = std::make_unique<Logger>(logPath().toStdString(), m_clock);
    }

    void cleanup() {
        m_logger.reset();
        m_dir.reset();
    }

    void createsTableAndIndexes() {
        auto store = openStore();
        QVERIFY(store->isOpen());
        QCOMPARE(QString::fromStdString(store->dbPath()), dbPath());

        // SQLite keeps the statement's own text, minus "IF NOT EXISTS" and the semicolon.
        QCOMPARE(queryText(dbPath(), "SELECT sql FROM sqlite_master WHERE name = 'events'"),
                 QString("CREATE TABLE events (\n"
                         "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                         "    timestamp TEXT NOT NULL,\n"
                         "    type TEXT NOT NULL,\n"
                         "    bundle_id TEXT,\n"
                         "    window_title TEXT,\n"
                         "    synced INTEGER DEFAULT 0\n"
                         ")"));
        QCOMPARE(queryText(dbPath(), "SELECT group_concat(sql, ';') FROM (SELECT sql FROM "
                                     "sqlite_master WHERE type = 'index' ORDER BY name)"),
                 QString("CREATE INDEX idx_events_synced ON events(synced);"
                         "CREATE INDEX idx_events_timestamp ON events(timestamp)"));
        QCOMPARE(queryText(dbPath(), "PRAGMA journal_mode"), QString("wal"));

        QCOMPARE(logMessages(logPath()), QStringList{"Opening database at " + dbPath()});
    }

    void storesRowsAsObserved() {
        auto store = openStore();
        store->insertEvent("appSwitch", std::string("org.example.Editor"),
                           std::string("Editor — ünïcode 日本"));
        store->insertEvent("windowChange", std::string("org.example.Editor"), std::string());
        store->insertEvent("idle", std::nullopt, std::nullopt);

        // The fraction of the second is dropped, never rounded; rows of one second keep their
        // insertion order through the id.
        QCOMPARE(fullEventRows(dbPath()),
                 QStringList({"1|2025-03-07T14:05:09Z|appSwitch|org.example.Editor|Editor — "
                              "ünïcode 日本|0",
                              "2|2025-03-07T14:05:09Z|windowChange|org.example.Editor||0",
                              "3|2025-03-07T14:05:09Z|idle|<null>|<null>|0"}));
        QCOMPARE(queryText(dbPath(), "SELECT typeof(bundle_id) || typeof(window_title) FROM "
                                     "events WHERE id = 3"),
                 QString("nullnull"));
        // A successful insert logs nothing.
        QCOMPARE(logMessages(logPath()).size(), 1);
    }

    void reopensExistingDatabaseUnchanged() {
        {
            auto store = openStore();
            store->insertEvent("appSwitch", std::string("a"), std::nullopt);
            store->insertEvent("appSwitch", std::string("b"), std::nullopt);
        }
        QVERIFY(execSql(dbPath(), "DELETE FROM events WHERE id = 2"));
        const QString schema = queryText(dbPath(), "SELECT group_concat(sql, ';') FROM "
                                                   "sqlite_master");
        {
            auto store = openStore();
            store->insertEvent("appSwitch", std::string("c"), std::nullopt);
        }
        QCOMPARE(queryText(dbPath(), "SELECT group_concat(sql, ';') FROM sqlite_master"), schema);
        // Ids are never reused, also after a deletion.
        QCOMPARE(fullEventRows(dbPath()),
                 QStringList({"1|2025-03-07T14:05:09Z|appSwitch|a|<null>|0",
                              "3|2025-03-07T14:05:09Z|appSwitch|c|<null>|0"}));
    }

    void leavesAnOlderTableAsItIs() {
        QVERIFY(QDir().mkpath(folder()));
        const QString legacy = "CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "timestamp TEXT NOT NULL, type TEXT NOT NULL, bundle_id TEXT, "
                               "window_title TEXT)";
        QVERIFY(execSql(dbPath(), legacy));
        QVERIFY(execSql(dbPath(), "INSERT INTO events (timestamp, type) VALUES "
                                  "('2025-01-01T00:00:00Z', 'idle')"));

        auto store = openStore();
        store->insertEvent("appSwitch", std::string("a"), std::nullopt);

        QCOMPARE(queryText(dbPath(), "SELECT sql FROM sqlite_master WHERE name = 'events'"),
                 legacy);
        QCOMPARE(queryText(dbPath(), "SELECT count(*) FROM events"), QString("1"));
        QVERIFY(logMessages(logPath()).contains(
            "Failed to prepare insert statement (table events has no column "
            "named synced)"));
    }

    void prunesTakenRowsByCalendarDays_data() {
        QTest::addColumn<QByteArray>("timeZone");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("rows"); // "timestamp|synced"
        QTest::addColumn<QStringList>("kept");

        QTest::addRow("UTC") << QByteArray("UTC") << "2025-04-15T12:00:00.500Z"
                             << QStringList{"2025-03-16T11:59:59Z|1", "2025-03-16T12:00:00Z|1",
                                            "2025-04-15T11:00:00Z|1", "2019-01-01T00:00:00Z|0"}
                             << QStringList{"2025-03-16T12:00:00Z|1", "2025-04-15T11:00:00Z|1",
                                            "2019-01-01T00:00:00Z|0"};
        // 14:00 CEST on 15 April is 30 days after 14:00 CET on 16 March: 13:00Z, not 12:00Z.
        QTest::addRow("Berlin across the spring change")
            << QByteArray("Europe/Berlin") << "2025-04-15T12:00:00Z"
            << QStringList{"2025-03-16T12:59:59Z|1", "2025-03-16T13:00:00Z|1",
                           "2025-03-16T12:30:00Z|0"}
            << QStringList{"2025-03-16T13:00:00Z|1", "2025-03-16T12:30:00Z|0"};
        // 12:00 EST on 20 November is 30 days after 12:00 EDT on 21 October: 16:00Z.
        QTest::addRow("New York across the autumn change")
            << QByteArray("America/New_York") << "2025-11-20T17:00:00Z"
            << QStringList{"2025-10-21T15:59:59Z|1", "2025-10-21T16:00:00Z|1"}
            << QStringList{"2025-10-21T16:00:00Z|1"};
    }

    void prunesTakenRowsByCalendarDays() {
        QFETCH(QByteArray, timeZone);
        QFETCH(QString, now);
        QFETCH(QStringList, rows);

        const QByteArray savedTz = qgetenv("TZ");
        const bool hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", timeZone);
        tzset();
        auto restoreTz = qScopeGuard([&] {
            if (hadTz) {
                qputenv("TZ", savedTz);
            } else {
                qunsetenv("TZ");
            }
            tzset();
        });

        auto store = openStore();
        for (const QString &row : rows) {
            const QStringList parts = row.split('|');
            QVERIFY(execSql(dbPath(), QString("INSERT INTO events (timestamp, type, synced) "
                                              "VALUES ('%1', 'idle', %2)")
                                          .arg(parts[0], parts[1])));
        }
        m_clock.setWall(FakeClock::at(now));
        store->pruneOldEvents(30);

        QStringList kept;
        for (const QString &row : fullEventRows(dbPath())) {
            const QStringList parts = row.split('|');
            kept << parts[1] + "|" + parts[5];
        }
        QTEST(kept, "kept");
    }

    void refusesToOpen_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expectedError");

        QTest::addRow("a file where the folder belongs")
            << "folder"
            << "Cannot create folder %1: Not a directory";
        QTest::addRow("a folder where the database belongs")
            << "database"
            << "database(\"Failed to open database: unable to open database file\")";
        QTest::addRow("another agent holds the lock") << "lock"
                                                      << "%2/.agent.lock";
    }

    void refusesToOpen() {
        QFETCH(QString, fault);
        QFETCH(QString, expectedError);

        std::unique_ptr<InstanceLock> otherAgent;
        QString storeFolder = folder();
        if (fault == "folder") {
            QVERIFY(QDir().mkpath(m_dir->path() + "/data"));
            QFile blocker(m_dir->path() + "/data/pelto");
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            storeFolder = folder() + "/inner";
        } else if (fault == "database") {
            QVERIFY(QDir().mkpath(dbPath()));
        } else {
            QVERIFY(QDir().mkpath(folder()));
            otherAgent = std::make_unique<InstanceLock>((folder() + "/.agent.lock").toStdString());
        }

        QString error;
        try {
            EventStore store(*m_logger, m_clock, storeFolder.toStdString());
        } catch (const InstanceLock::Held &held) {
            error = QString::fromStdString(held.what());
        } catch (const AgentError &agentError) {
            error = QString::fromStdString(agentError.what());
        } catch (const std::system_error &systemError) {
            error = QString::fromStdString(systemError.what());
        }
        QCOMPARE(error, expectedError.arg(storeFolder, folder()));
        // Nothing is written by a store that did not open, the lock is not taken by it either.
        if (fault == "lock") {
            QVERIFY(!QFile::exists(dbPath()));
        }
    }

    void waitsForTheAppsBriefWriteLock() {
        auto store = openStore();
        sqlite3 *app = nullptr;
        QCOMPARE(sqlite3_open(dbPath().toUtf8().constData(), &app), SQLITE_OK);
        QCOMPARE(sqlite3_exec(app, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        std::thread releaser([app] {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            sqlite3_exec(app, "COMMIT", nullptr, nullptr, nullptr);
        });
        store->insertEvent("appSwitch", std::string("org.example.A"), std::nullopt);
        releaser.join();
        sqlite3_close(app);

        QCOMPARE(eventRows(dbPath()), QStringList{"appSwitch|org.example.A|<null>"});
        QVERIFY(!logMessages(logPath()).contains("Failed to insert event: appSwitch"));
    }

    // A lock held longer than the busy timeout (a long App transaction, a backup) must cost no
    // rows: they wait in memory, in order, keep the time they were observed at, and go in at the
    // next observation or at the retry timer, whichever comes first.
    void keepsRowsThatMeetALongLock_data() {
        QTest::addColumn<bool>("byTimer");
        QTest::addRow("written with the next observation") << false;
        QTest::addRow("written by the retry timer") << true;
    }

    void keepsRowsThatMeetALongLock() {
        QFETCH(bool, byTimer);
        TimerQueue timers(m_clock);
        auto store =
            std::make_unique<EventStore>(*m_logger, m_clock, folder().toStdString(), &timers);
        store->insertEvent("appSwitch", std::string("org.example.A"), std::nullopt);

        sqlite3 *app = nullptr;
        QCOMPARE(sqlite3_open(dbPath().toUtf8().constData(), &app), SQLITE_OK);
        auto closeApp = qScopeGuard([&] { sqlite3_close(app); });
        QCOMPARE(sqlite3_exec(app, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        m_clock.setWall(FakeClock::at("2025-03-07T14:05:20Z"));
        store->insertEvent("appSwitch", std::string("org.example.B"), std::string("B"));
        m_clock.setWall(FakeClock::at("2025-03-07T14:05:31Z"));
        store->insertEvent("idle", std::string("org.example.B"), std::nullopt);
        QCOMPARE(store->waitingRows(), std::size_t(2));
        // Still locked when the timer tries: nothing is lost, nothing jumps the queue.
        m_clock.advance(EventStore::kWaitingRetryInterval, timers);
        QCOMPARE(store->waitingRows(), std::size_t(2));
        QCOMPARE(sqlite3_exec(app, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

        m_clock.setWall(FakeClock::at("2025-03-07T14:06:00Z"));
        if (byTimer) {
            m_clock.advance(EventStore::kWaitingRetryInterval, timers);
        } else {
            store->insertEvent("active", std::string("org.example.B"), std::nullopt);
        }
        QCOMPARE(store->waitingRows(), std::size_t(0));
        QStringList expected{"1|2025-03-07T14:05:09Z|appSwitch|org.example.A|<null>|0",
                             "2|2025-03-07T14:05:20Z|appSwitch|org.example.B|B|0",
                             "3|2025-03-07T14:05:31Z|idle|org.example.B|<null>|0"};
        if (!byTimer) {
            expected << "4|2025-03-07T14:06:00Z|active|org.example.B|<null>|0";
        }
        QCOMPARE(fullEventRows(dbPath()), expected);
        QCOMPARE(logMessages(logPath()).mid(1),
                 QStringList({"Database busy (database is locked) — keeping rows in memory until "
                              "they can be written",
                              "Wrote 2 rows that waited for the database"}));
        // The timer is gone with the last waiting row.
        QCOMPARE(timers.size(), std::size_t(0));
    }

    // Memory stays bounded under a lock that never ends: beyond the cap the newest rows are
    // dropped, each with a line, and the oldest keep their place.
    void boundsTheRowsThatWait() {
        auto store = openStore();
        sqlite3 *app = nullptr;
        QCOMPARE(sqlite3_open(dbPath().toUtf8().constData(), &app), SQLITE_OK);
        QCOMPARE(sqlite3_exec(app, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        const int cap = static_cast<int>(EventStore::kMaxWaitingRows);
        for (int i = 0; i < cap + 2; ++i) {
            store->insertEvent("windowChange", std::string("a"), std::to_string(i));
        }
        QCOMPARE(store->waitingRows(), EventStore::kMaxWaitingRows);
        const QString dropped = QString("Failed to insert event: windowChange (database is "
                                        "locked; %1 rows already waiting)")
                                    .arg(cap);
        QCOMPARE(logMessages(logPath()).count(dropped), 2);
        QCOMPARE(sqlite3_exec(app, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(app);

        QVERIFY(store->writeWaitingRows());
        QCOMPARE(queryText(dbPath(), "SELECT count(*) || '|' || min(window_title + 0) || '|' || "
                                     "max(window_title + 0) FROM events"),
                 QString("%1|0|%2").arg(cap).arg(cap - 1));
    }

    // Closing at the end of the run gives waiting rows one more try, with the busy wait the
    // retries skip: a lock the App releases a moment later costs nothing.
    void writesWaitingRowsBeforeClosing() {
        auto store = openStore();
        sqlite3 *app = nullptr;
        QCOMPARE(sqlite3_open(dbPath().toUtf8().constData(), &app), SQLITE_OK);
        QCOMPARE(sqlite3_exec(app, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        store->insertEvent("idle", std::nullopt, std::nullopt);
        QCOMPARE(store->waitingRows(), std::size_t(1));
        std::thread releaser([app] {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            sqlite3_exec(app, "COMMIT", nullptr, nullptr, nullptr);
        });
        store->close();
        releaser.join();
        sqlite3_close(app);
        QCOMPARE(eventRows(dbPath()), QStringList{"idle|<null>|<null>"});
    }

    // Any other failure will not pass by waiting: the row is dropped, and the line says why.
    void logsWhyAnInsertFailed() {
        auto store = openStore();
        QVERIFY(execSql(dbPath(), "CREATE TRIGGER refuse BEFORE INSERT ON events BEGIN "
                                  "SELECT RAISE(ABORT, 'no room for rows'); END"));
        store->insertEvent("appSwitch", std::string("a"), std::nullopt);
        QCOMPARE(store->waitingRows(), std::size_t(0));
        QCOMPARE(logMessages(logPath()).last(),
                 QString("Failed to insert event: appSwitch (no room for rows)"));
        QVERIFY(execSql(dbPath(), "DROP TRIGGER refuse"));
        store->insertEvent("appSwitch", std::string("b"), std::nullopt);
        QCOMPARE(eventRows(dbPath()), QStringList{"appSwitch|b|<null>"});
    }

    // A damaged file opens and reads its header fine, then fails every insert. It is set aside,
    // kept, under a name that says when, and a fresh database takes its place.
    void movesADamagedDatabaseAside_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::addRow("damaged pages, header intact") << "pages"
                                                      << "database disk image is malformed";
        QTest::addRow("not a database at all") << "header"
                                               << "file is not a database";
    }

    void movesADamagedDatabaseAside() {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        {
            auto store = openStore();
            for (int i = 0; i < 400; ++i) {
                store->insertEvent("windowChange", std::string("org.example.A"),
                                   std::string(200, 'x'));
            }
            QVERIFY(store->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        QFile file(dbPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 damagedSize = file.size();
        QVERIFY(damagedSize > 8 * 4096);
        // Page 1 holds the header and the schema; garbage over the pages behind it, or over the
        // header itself.
        QVERIFY(file.seek(damage == "pages" ? 2 * 4096 : 0));
        file.write(QByteArray(damage == "pages" ? 5 * 4096 : 100, '\xA5'));
        file.close();

        m_clock.setWall(FakeClock::at("2026-12-17T05:30:12.400Z"));
        auto store = openStore();
        store->insertEvent("appSwitch", std::string("org.example.B"), std::nullopt);
        QCOMPARE(eventRows(dbPath()), QStringList{"appSwitch|org.example.B|<null>"});

        const QString aside = dbPath() + ".corrupt-20261217T053012Z";
        QVERIFY(QFileInfo::exists(aside));
        QCOMPARE(QFileInfo(aside).size(), damagedSize);
        const QStringList log = logMessages(logPath());
        QVERIFY2(log.contains("Database " + dbPath() + " is damaged (" + reason +
                              ") — moved it to " + aside + " and starting a fresh one"),
                 qPrintable(log.join('\n')));
    }

    // The data folder deleted under a running agent: without a check the agent writes on into
    // the deleted file and a second agent can lock a fresh folder beside it.
    void makesAFreshDatabaseWhenTheFolderGoes_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("location");
        QTest::addRow("folder deleted") << "deleted" << int(EventStore::Location::reopened);
        QTest::addRow("database replaced") << "replaced" << int(EventStore::Location::reopened);
        QTest::addRow("another agent took the fresh folder")
            << "taken" << int(EventStore::Location::takenOver);
        QTest::addRow("a file where the folder was")
            << "blocked" << int(EventStore::Location::unavailable);
    }

    void makesAFreshDatabaseWhenTheFolderGoes() {
        QFETCH(QString, fault);
        QFETCH(int, location);
        auto store = openStore();
        store->insertEvent("appSwitch", std::string("a"), std::nullopt);
        QCOMPARE(store->checkLocation(), EventStore::Location::unchanged);

        std::unique_ptr<InstanceLock> otherAgent;
        if (fault == "replaced") {
            QVERIFY(QFile::rename(dbPath(), dbPath() + ".old"));
            QVERIFY(QFile::copy(dbPath() + ".old", dbPath()));
        } else {
            QVERIFY(QDir(folder()).removeRecursively());
        }
        if (fault == "taken") {
            QVERIFY(QDir().mkpath(folder()));
            otherAgent = std::make_unique<InstanceLock>((folder() + "/.agent.lock").toStdString());
        } else if (fault == "blocked") {
            QFile blocker(folder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }

        QCOMPARE(int(store->checkLocation()), location);
        store->insertEvent("appSwitch", std::string("b"), std::nullopt);
        QStringList log = logMessages(logPath());
        QCOMPARE(log.value(1), "Database " + dbPath() +
                                   " was deleted or replaced while in use — making a fresh folder, "
                                   "database and lock");
        if (fault == "deleted") {
            QCOMPARE(eventRows(dbPath()), QStringList{"appSwitch|b|<null>"});
            QCOMPARE(log.value(2), "Opening database at " + dbPath());
            QFile lock(folder() + "/.agent.lock");
            QVERIFY(lock.open(QIODevice::ReadOnly));
            QCOMPARE(lock.readAll().trimmed(),
                     QByteArray::number(QCoreApplication::applicationPid()));
            // The fresh lock is held: a second agent is refused.
            QVERIFY_THROWS_EXCEPTION(InstanceLock::Held,
                                     InstanceLock((folder() + "/.agent.lock").toStdString()));
        } else if (fault == "replaced") {
            QCOMPARE(eventRows(dbPath()),
                     QStringList({"appSwitch|a|<null>", "appSwitch|b|<null>"}));
        } else if (fault == "taken") {
            QCOMPARE(log.last(), "Another PeltoAgent holds " + folder() + "/.agent.lock — exiting");
            QVERIFY(!QFileInfo::exists(dbPath()));
        } else {
            QCOMPARE(log.last().left(36), QString("Cannot open a fresh database: Cannot"));
            // Asked again, it stays quiet about the same failure; once the way is clear it
            // makes the fresh database.
            QCOMPARE(store->checkLocation(), EventStore::Location::unavailable);
            QCOMPARE(logMessages(logPath()).size(), log.size());
            QVERIFY(QFile::remove(folder()));
            QCOMPARE(store->checkLocation(), EventStore::Location::reopened);
            QVERIFY(QFileInfo::exists(dbPath()));
        }
    }

    void keepsItsFilesPrivate() {
        auto store = openStore();
        store->insertEvent("appSwitch", std::string("a"), std::nullopt);
        // While the connection is open the journal files exist beside the database.
        for (const QString suffix : {"", "-wal", "-shm"}) {
            struct stat info {};
            QVERIFY2(::stat((dbPath() + suffix).toUtf8().constData(), &info) == 0,
                     qPrintable(suffix));
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
        }
    }

    void logsFailedStatements() {
        auto store = openStore();
        const std::string longQuery = "SELEC " + std::string(200, 'x');
        QVERIFY(!store->exec(longQuery));
        QVERIFY(store->exec("SELECT 1"));
        QCOMPARE(logMessages(logPath()).last(),
                 QString("SQL error: near \"SELEC\": syntax error (query: %1)")
                     .arg(QString::fromStdString(longQuery.substr(0, 120))));
    }

    void closeEndsWriting() {
        auto store = openStore();
        store->close();
        QVERIFY(!store->isOpen());
        store->insertEvent("idle", std::nullopt, std::nullopt);
        QVERIFY(eventRows(dbPath()).isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeClock m_clock{FakeClock::at("2025-03-07T14:05:09.700Z")};
    std::unique_ptr<Logger> m_logger;
};

QTEST_APPLESS_MAIN(EventStoreTest)
#include "EventStoreTest.moc"
