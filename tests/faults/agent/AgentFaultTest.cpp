// The real agent under the faults it meets in use, over a bounded number of rounds each: killed
// with SIGKILL while it records, its X server killed while it switches, and the database locked
// by another process for longer than the agent's busy timeout. Each round compares what the
// agent committed (or logged as written) with what the database holds afterwards; the closing
// line says how many rows were lost.
#include "AgentProcess.h"
#include "AgentTestSupport.h"
#include "TestDisplay.h"
#include "TestXServer.h"

#include <QtTest>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>

namespace {

constexpr auto kSwitchLine = "appSwitch: ";
// Between two switches of a stream: fast, but slow enough that most become rows.
constexpr unsigned long kSwitchPaceUs = 1000;

int countStartingWith(const QStringList &lines, const QString &prefix) {
    return static_cast<int>(
        std::count_if(lines.cbegin(), lines.cend(),
                      [&prefix](const QString &line) { return line.startsWith(prefix); }));
}

QString thousands(qint64 value) {
    return QLocale(QLocale::English).toString(value);
}

// Another process that takes the database's write lock, as a long App transaction or a backup
// would, and keeps it for `holdMs`. In exclusive mode (a tool that opens the database for itself
// alone) it keeps out readers too, and creates the file when there is none.
class LockHolder {
public:
    enum class Mode { write, exclusive };

    LockHolder(const QString &dbPath, int holdMs, Mode mode = Mode::write) {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        const QByteArray path = dbPath.toUtf8();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            sqlite3 *db = nullptr;
            char held = 0;
            if (sqlite3_open(path.constData(), &db) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 5000);
                if (mode == Mode::exclusive) {
                    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
                }
                const char *begin = mode == Mode::write ? "BEGIN IMMEDIATE" : "BEGIN EXCLUSIVE";
                held = sqlite3_exec(db, begin, nullptr, nullptr, nullptr) == SQLITE_OK ? 1 : 0;
            }
            [[maybe_unused]] const auto told = ::write(fds[1], &held, 1);
            ::usleep(static_cast<useconds_t>(holdMs) * 1000);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(fds[1]);
        char held = 0;
        m_held = m_pid > 0 && ::read(fds[0], &held, 1) == 1 && held == 1;
        ::close(fds[0]);
    }
    ~LockHolder() { release(); }

    bool isHeld() const { return m_held; }
    bool release() {
        int status = 0;
        const bool ended = m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        return ended;
    }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

} // namespace

class AgentFaultTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDisplay> m_display;
    std::mt19937 m_random{20261217};

    int randomBetween(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }

    QPair<TestDisplay::WindowId, TestDisplay::WindowId> twoApplications() {
        const auto a = m_display->createWindow(QByteArray("faulta"), QByteArray("FaultA"), "A");
        const auto b = m_display->createWindow(QByteArray("faultb"), QByteArray("FaultB"), "B");
        return {a, b};
    }

    // The agent's run count so far: each start logs one "entering run loop" line.
    static bool waitForRuns(AgentProcess &agent, int runs) {
        return QTest::qWaitFor(
            [&] { return agent.log().count("PeltoAgent running — entering run loop") >= runs; },
            15000);
    }

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run through tests/support/with-x11");
        m_display = std::make_unique<TestDisplay>();
        QVERIFY(m_display->isOpen());
        QVERIFY(m_display->waitForWindowManager(5000));
    }

    // SIGKILL at a random moment of a burst of switches. Every row the agent logged (it logs a
    // switch after its insert returned) must be in the database afterwards, which must pass
    // SQLite's integrity check.
    void agentKill9() {
        const auto [a, b] = twoApplications();
        AgentProcess agent;
        constexpr int kRounds = 20;
        qint64 committed = 0;
        qint64 lost = 0;
        int previousRows = 0;
        int previousLogged = 0;
        for (int round = 1; round <= kRounds; ++round) {
            agent.start();
            QVERIFY(waitForRuns(agent, round));
            // Killed in the middle of a stream of switches paced so the agent keeps up.
            const int switches = randomBetween(300, 1200);
            for (int i = 0; i < switches; ++i) {
                m_display->setActiveWindowProperty(i % 2 == 0 ? b : a);
                QThread::usleep(kSwitchPaceUs);
            }
            QCOMPARE(agent.stop(SIGKILL), -1);

            const int rows = static_cast<int>(agent.rows().size());
            const int logged = countStartingWith(agent.log(), kSwitchLine);
            // A row whose log line the kill cut off is committed all the same.
            committed += std::max(logged - previousLogged, rows - previousRows);
            lost += std::max(0, (logged - previousLogged) - (rows - previousRows));
            previousRows = rows;
            previousLogged = logged;
        }
        QCOMPARE(agenttest::queryText(agent.dbPath(), "PRAGMA integrity_check"), QString("ok"));
        qInfo().noquote() << QString("agent-kill9: %1 rounds, %2 committed rows, %3 lost")
                                 .arg(kRounds)
                                 .arg(thousands(committed))
                                 .arg(lost);
        QCOMPARE(lost, 0);
    }

    // Another process holds the write lock for 2 s while the user switches every 200 ms. No
    // switch may be lost, and each row must carry the time of its switch, not of its write, or
    // the time in between is credited to the wrong application. The agent also starts while
    // the database is held for 2 s, and must wait that out rather than give up.
    void lockHeldTwoSeconds() {
        const auto [a, b] = twoApplications();
        m_display->setActiveWindowProperty(a);
        AgentProcess agent;
        QVERIFY(QDir().mkpath(agent.agentFolder()));
        {
            LockHolder atStart(agent.dbPath(), 2000, LockHolder::Mode::exclusive);
            QVERIFY(atStart.isHeld());
            agent.start();
            QVERIFY(agent.waitForLogLine(
                "Database busy (database is locked) — waiting for it before starting"));
            QVERIFY(atStart.release());
        }
        QVERIFY2(waitForRuns(agent, 1), qPrintable(agent.log().join('\n')));
        QVERIFY(agent.waitForRowCount(1));

        constexpr int kRounds = 5;
        constexpr int kSwitchesPerRound = 10;
        int expectedRows = 1;
        int lost = 0;
        int misStamped = 0;
        bool onA = true;
        for (int round = 1; round <= kRounds; ++round) {
            LockHolder holder(agent.dbPath(), 2000);
            QVERIFY(holder.isHeld());
            QList<QDateTime> switchedAt;
            for (int i = 0; i < kSwitchesPerRound; ++i) {
                onA = !onA;
                switchedAt << QDateTime::currentDateTimeUtc();
                m_display->setActiveWindowProperty(onA ? a : b);
                QTest::qWait(200);
            }
            QVERIFY(holder.release());
            expectedRows += kSwitchesPerRound;
            // Written by the retry timer or the next switch, within a few seconds.
            (void)agent.waitForRowCount(expectedRows, 5000);

            const QStringList rows = agenttest::fullEventRows(agent.dbPath());
            lost += expectedRows - static_cast<int>(rows.size());
            const QStringList roundRows = rows.mid(expectedRows - kSwitchesPerRound);
            for (int i = 0; i < roundRows.size() && i < switchedAt.size(); ++i) {
                const QDateTime stamp =
                    QDateTime::fromString(roundRows[i].section('|', 1, 1), Qt::ISODate);
                const qint64 late = switchedAt[i].secsTo(stamp);
                if (late < -1 || late > 1) {
                    ++misStamped;
                }
            }
            expectedRows = static_cast<int>(rows.size());
        }
        QVERIFY(agent.isRunning());
        QCOMPARE(agent.stop(SIGTERM), 0);
        qInfo().noquote() << QString("lock-2s: %1 rounds, %2 switches, %3 lost, %4 mis-stamped")
                                 .arg(kRounds)
                                 .arg(kRounds * kSwitchesPerRound)
                                 .arg(lost)
                                 .arg(misStamped);
        QCOMPARE(lost, 0);
        QCOMPARE(misStamped, 0);
    }

    // The X server dies (SIGTERM or SIGKILL) while the agent works through a burst of
    // switches. The agent must live on (a write to the dead socket is no SIGPIPE death), keep
    // every row it logged, and record again once a new server runs on the same display.
    void xServerKilledWhileSwitching() {
        TestXServer server;
        QVERIFY(server.start());
        m_display = std::make_unique<TestDisplay>(server.display());
        const QString display = QString::fromUtf8(server.display());

        AgentProcess agent;
        agent.environment().insert("DISPLAY", display);
        agent.start();
        QVERIFY(waitForRuns(agent, 1));
        constexpr int kRounds = 8;
        int deaths = 0;
        qint64 logged = 0;
        for (int round = 1; round <= kRounds; ++round) {
            const auto [a, b] = twoApplications();
            const qsizetype lostBefore =
                agent.log().filter("Lost connection to X display " + display).size();
            const int switches = randomBetween(100, 400);
            for (int i = 0; i < switches; ++i) {
                m_display->setActiveWindowProperty(i % 2 == 0 ? a : b);
                QThread::usleep(kSwitchPaceUs);
            }
            // Then a burst faster than the agent follows: it is still at work on it, writing
            // requests, when the server goes.
            for (int i = 0; i < 300; ++i) {
                m_display->setActiveWindowProperty(i % 2 == 0 ? a : b);
            }
            QVERIFY(server.kill(round % 2 == 0 ? SIGTERM : SIGKILL));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return agent.log().filter("Lost connection to X display " + display).size() >
                               lostBefore ||
                           !agent.isRunning();
                },
                10000));
            if (!agent.isRunning()) {
                ++deaths;
                qWarning().noquote()
                    << "round" << round << "the agent died, exit code" << agent.process().exitCode()
                    << "status" << agent.process().exitStatus();
                agent.start();
            }

            QVERIFY(server.start());
            m_display = std::make_unique<TestDisplay>(server.display());
            const int connected = round;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return agent.log().count("Connected to X display " + display) >= connected ||
                           !agent.isRunning();
                },
                15000));
            logged = countStartingWith(agent.log(), kSwitchLine);
        }
        // One switch on the last server, to show the agent records there.
        const auto [a, b] = twoApplications();
        m_display->setActiveWindowProperty(a);
        m_display->setActiveWindowProperty(b);
        QVERIFY(QTest::qWaitFor(
            [&] { return countStartingWith(agent.log(), kSwitchLine) > logged; }, 10000));
        QVERIFY(agent.isRunning());
        QCOMPARE(agent.stop(SIGTERM), 0);

        logged = countStartingWith(agent.log(), kSwitchLine);
        const qint64 rows = agent.rows().size();
        const qint64 lost = std::max<qint64>(0, logged - rows);
        qInfo().noquote()
            << QString("x-server-killed: %1 rounds, %2 logged rows, %3 lost, %4 agent deaths")
                   .arg(kRounds)
                   .arg(thousands(logged))
                   .arg(lost)
                   .arg(deaths);
        QCOMPARE(deaths, 0);
        QCOMPARE(lost, 0);
    }
};

QTEST_GUILESS_MAIN(AgentFaultTest)
#include "AgentFaultTest.moc"
