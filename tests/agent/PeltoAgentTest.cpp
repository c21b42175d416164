#include "AgentProcess.h"
#include "AgentTestSupport.h"

#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <unistd.h>

// The agent as the service manager sees it: started with no arguments, ended by a signal, judged
// by its exit status and the lines in its log.
class PeltoAgentTest : public QObject {
    Q_OBJECT

private slots:
    void startsAndShutsDownOnSignal_data() {
        QTest::addColumn<bool>("withDisplay");
        QTest::addColumn<int>("signal");

        QTest::addRow("SIGTERM") << true << SIGTERM;
        QTest::addRow("SIGINT") << true << SIGINT;
        QTest::addRow("SIGTERM without a display") << false << SIGTERM;
    }

    void startsAndShutsDownOnSignal() {
        QFETCH(bool, withDisplay);
        QFETCH(int, signal);
        AgentProcess agent;
        if (!withDisplay) {
            agent.environment().remove("DISPLAY");
        }
        agent.start();
        QVERIFY(agent.waitForLogLine("PeltoAgent running — entering run loop"));

        const QString pid = QString::number(agent.process().processId());
        QStringList expectedStart{"PeltoAgent starting (pid " + pid + ")"};
        if (!withDisplay) {
            expectedStart << "No X display reachable at (DISPLAY unset) — retrying every 5 seconds"
                          << "Not trusted for Accessibility — requesting permission";
        }
        expectedStart << "Opening database at " + agent.dbPath() << "Starting app monitor"
                      << (withDisplay ? "Monitor started (AX permission: yes)"
                                      : "Monitor started (AX permission: no — app switches only)")
                      << "PeltoAgent running — entering run loop";
        QCOMPARE(agent.log(), expectedStart);
        QCOMPARE(QFile::exists(agent.agentFolder() + "/.ax_trusted"), withDisplay);

        QCOMPARE(agent.stop(signal), 0);
        const QStringList log = agent.log();
        QCOMPARE(log.mid(expectedStart.size()),
                 QStringList({"Received termination signal, shutting down", "Monitor stopped",
                              "Database closed"}));
        // Every line goes to standard error as well.
        QCOMPARE(agenttest::logMessagesIn(agent.process().readAllStandardError()), log);
        for (const QString &line : QString::fromUtf8([&] {
                                       QFile file(agent.logPath());
                                       file.open(QIODevice::ReadOnly);
                                       return file.readAll();
                                   }())
                                       .split('\n', Qt::SkipEmptyParts)) {
            QVERIFY2(agenttest::isLogLine(line), qPrintable(line));
        }
    }

    void failsToStart_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expectedLine");

        QTest::addRow("a file where the data folder belongs")
            << "folder"
            << "Fatal error: Cannot create folder %1: Not a directory";
        QTest::addRow("a folder where the database belongs")
            << "database"
            << "Fatal error: database(\"Failed to open database: unable to open database file\")";
        // Root ignores file modes, so the file is made read-only by a read-only mount of it in
        // a mount namespace of the agent's own.
        QTest::addRow("a read-only database file")
            << "read-only"
            << "Fatal error: database(\"Database is read-only: attempt to write a readonly "
               "database (Read-only file system)\")";
    }

    void failsToStart() {
        QFETCH(QString, fault);
        QFETCH(QString, expectedLine);
        AgentProcess agent;
        if (fault == "folder") {
            QFile blocker(agent.dataHome());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (fault == "database") {
            QVERIFY(QDir().mkpath(agent.dbPath()));
        } else {
            if (QProcess::execute("unshare", {"-m", "true"}) != 0) {
                QSKIP("no mount namespaces here");
            }
            QVERIFY(QDir().mkpath(agent.agentFolder()));
            QVERIFY(agenttest::execSql(agent.dbPath(), "CREATE TABLE events (id INTEGER)"));
            agent.process().setProgram("unshare");
            agent.process().setArguments(
                {"-m", "sh", "-c",
                 "mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" \"$1\" && "
                 "exec \"$2\"",
                 "sh", agent.dbPath(), PELTO_AGENT_PATH});
        }
        agent.start();
        QVERIFY(agent.process().waitForFinished(10000));
        QCOMPARE(agent.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(agent.process().exitCode(), 1);
        const QStringList log = agent.log();
        QCOMPARE(log.last(), expectedLine.arg(agent.agentFolder()));
        QVERIFY(!log.contains("Starting app monitor"));
    }

    void secondInstanceExits() {
        AgentProcess first;
        first.start();
        QVERIFY(first.waitForLogLine("PeltoAgent running — entering run loop"));

        QProcess second;
        second.setProcessEnvironment(first.environment());
        second.start(QStringLiteral(PELTO_AGENT_PATH), {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(first.log().last(),
                 "Another PeltoAgent holds " + first.agentFolder() + "/.agent.lock — exiting");

        QVERIFY(first.isRunning());
        QCOMPARE(first.stop(SIGTERM), 0);
        QCOMPARE(first.log().count("Opening database at " + first.dbPath()), 1);
    }

    // Deleting the data folder under a running agent took its lock along, so a second agent
    // could start beside it while it wrote into deleted files.
    void remakesTheDataFolderWhenItIsDeleted() {
        AgentProcess agent;
        agent.start();
        QVERIFY(agent.waitForLogLine("PeltoAgent running — entering run loop"));
        QVERIFY(QDir(agent.agentFolder()).removeRecursively());

        QVERIFY(agent.waitForLogLine("Database " + agent.dbPath() +
                                         " was deleted or replaced while in use — making a fresh "
                                         "folder, database and lock",
                                     10000));
        // The first opening line is the start's; the fresh database has its own.
        const QString opening = "Opening database at " + agent.dbPath();
        QVERIFY(QTest::qWaitFor([&] { return agent.log().count(opening) == 2; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(agent.dbPath()); }, 10000));
        QFile lock(agent.agentFolder() + "/.agent.lock");
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readAll(), QByteArray::number(agent.process().processId()) + "\n");

        QProcess second;
        second.setProcessEnvironment(agent.environment());
        second.start(QStringLiteral(PELTO_AGENT_PATH), {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(agent.isRunning());
        QCOMPARE(agent.stop(SIGTERM), 0);
    }

    // A reader of standard error that goes away (a journal restarting, a closed terminal) is a
    // broken pipe like an X server that dies mid-write: the agent must live on and keep logging
    // to its file.
    void outlivesTheReaderOfItsStandardError() {
        AgentProcess agent;
        agent.process().setChildProcessModifier([] {
            int fds[2];
            if (::pipe(fds) == 0) {
                ::close(fds[0]);
                ::dup2(fds[1], STDERR_FILENO);
                ::close(fds[1]);
            }
        });
        agent.start();
        QVERIFY(agent.waitForLogLine("PeltoAgent running — entering run loop"));
        QVERIFY(agent.isRunning());
        QCOMPARE(agent.stop(SIGTERM), 0);
        QCOMPARE(agent.log().last(), QString("Database closed"));
    }

    // Started by the App, the agent's standard output and error are appended to its own log
    // file (the service unit, the fallback manager). Each line must land there once.
    void writesEachLineOnceWhenStandardErrorIsTheLog() {
        AgentProcess agent;
        agent.process().setStandardOutputFile(agent.logPath(), QIODevice::Append);
        agent.process().setStandardErrorFile(agent.logPath(), QIODevice::Append);
        agent.start();
        QVERIFY(agent.waitForLogLine("PeltoAgent running — entering run loop"));
        const QString pid = QString::number(agent.process().processId());
        QCOMPARE(agent.stop(SIGTERM), 0);

        QCOMPARE(agent.log(),
                 QStringList({"PeltoAgent starting (pid " + pid + ")",
                              "Opening database at " + agent.dbPath(), "Starting app monitor",
                              "Monitor started (AX permission: yes)",
                              "PeltoAgent running — entering run loop",
                              "Received termination signal, shutting down", "Monitor stopped",
                              "Database closed"}));
    }

    // Another connection keeps the database locked far beyond the busy timeout when the agent
    // starts: a tool holding the first, still empty file, or one in exclusive locking mode on
    // the existing database. The start waits it out, as the writes do, and a termination
    // signal still ends the wait.
    void waitsForALockedDatabaseAtStart_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("terminated");

        QTest::addRow("a fresh file, released") << false << false;
        QTest::addRow("an existing database, released") << true << false;
        QTest::addRow("terminated while waiting") << true << true;
    }

    void waitsForALockedDatabaseAtStart() {
        QFETCH(bool, existing);
        QFETCH(bool, terminated);
        AgentProcess agent;
        if (existing) {
            agent.start();
            QVERIFY(agent.waitForLogLine("PeltoAgent running — entering run loop"));
            QCOMPARE(agent.stop(SIGTERM), 0);
            QVERIFY(QFile::remove(agent.logPath()));
        }
        QVERIFY(QDir().mkpath(agent.agentFolder()));
        sqlite3 *holder = nullptr;
        QCOMPARE(sqlite3_open(agent.dbPath().toUtf8().constData(), &holder), SQLITE_OK);
        auto closeHolder = qScopeGuard([&] { sqlite3_close(holder); });
        QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

        agent.start();
        const QString busy = "Database busy (database is locked) — waiting for it before starting";
        QVERIFY(agent.waitForLogLine(busy));
        QVERIFY(agent.isRunning());
        const QString pid = QString::number(agent.process().processId());
        const QStringList opening{"PeltoAgent starting (pid " + pid + ")",
                                  "Opening database at " + agent.dbPath(), busy};
        if (terminated) {
            QCOMPARE(agent.stop(SIGTERM), 0);
            QCOMPARE(agent.log(),
                     opening + QStringList{"Received termination signal, shutting down"});
            return;
        }

        // Released: once the holder's connection is gone.
        closeHolder.dismiss();
        QCOMPARE(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_close(holder), SQLITE_OK);
        QVERIFY(agent.waitForLogLine("PeltoAgent running — entering run loop"));
        QCOMPARE(agent.log(),
                 opening + QStringList({"Database free again — starting", "Starting app monitor",
                                        "Monitor started (AX permission: yes)",
                                        "PeltoAgent running — entering run loop"}));
        QCOMPARE(agenttest::queryText(agent.dbPath(), "PRAGMA journal_mode"), QString("wal"));
        QCOMPARE(agenttest::queryText(agent.dbPath(),
                                      "SELECT count(*) FROM sqlite_master WHERE name IN "
                                      "('events', 'idx_events_synced', 'idx_events_timestamp')"),
                 QString("3"));
        QCOMPARE(agent.stop(SIGTERM), 0);
    }

    void runsWithoutALogFolder() {
        AgentProcess agent(false);
        agent.start();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return agent.process().readAllStandardError().contains(
                           "PeltoAgent running — entering run loop") ||
                       !agent.isRunning();
            },
            10000));
        QVERIFY(agent.isRunning());
        QCOMPARE(agent.stop(SIGTERM), 0);
        QVERIFY(!QFileInfo::exists(agent.stateHome()));
    }
};

QTEST_GUILESS_MAIN(PeltoAgentTest)
#include "PeltoAgentTest.moc"
