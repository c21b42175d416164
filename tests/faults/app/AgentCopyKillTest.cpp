#include "AgentDbFixture.h"
#include "paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <set>

using pelto::testing::AgentDbFixture;

namespace {

constexpr int kRowsPerRound = 5000;

// The ids of a query's first column.
std::set<QString> idsOf(const QString &path, const char *sql, const QString &prefix = QString()) {
    std::set<QString> ids;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return ids;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            ids.insert(prefix + QString::fromUtf8(reinterpret_cast<const char *>(
                                    sqlite3_column_text(statement, 0))));
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return ids;
}

} // namespace

// The App's start-up copy of the agent's waiting events, in a process of its own, ended round
// after round at the moments that used to cost a whole batch: SIGKILL just after it announced
// the rows it read, and SIGTERM (a logout) 1.2 s after launch while it also rewrites old titles.
// Each round adds 5,000 waiting rows first; a last run is left to finish. Every row the agent
// holds as taken must then be in the App's database, and none may still wait. Prints the rows
// lost over the rounds.
class AgentCopyKillTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString peltoDb() const { return m_dir.filePath(QStringLiteral("pelto.db")); }
    QString agentDb() const { return m_dir.filePath(QStringLiteral("agent/agent_events.db")); }

    std::unique_ptr<QProcess> startChild(bool busy) {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::MergedChannels);
        child->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QStringList args;
        if (busy)
            args << QStringLiteral("--busy");
        args << peltoDb() << agentDb();
        child->start(QStringLiteral(PELTO_AGENT_COPY_CHILD_PATH), args);
        return child;
    }

    // Taken in the agent's database but missing from the App's.
    int lostRows() {
        const std::set<QString> stored = idsOf(peltoDb(), "SELECT id FROM activity_events");
        int lost = 0;
        for (const QString &id :
             idsOf(agentDb(), "SELECT id FROM events WHERE synced = 1 AND bundle_id != 'old.rows'",
                   QStringLiteral("agent_")))
            lost += stored.count(id) == 0 ? 1 : 0;
        return lost;
    }

    void addRows(AgentDbFixture &agent, int round, bool oldTitles) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        agent.begin();
        for (int i = 0; i < kRowsPerRound; ++i)
            agent.insert(now.addSecs(-kRowsPerRound + i), QStringLiteral("appSwitch"),
                         QStringLiteral("firefox"), QStringLiteral("page %1.%2").arg(round).arg(i));
        agent.commit();
        if (!oldTitles)
            return;
        // Titles older than a day, already taken: only the rewrite has work with them.
        agent.begin();
        for (int i = 0; i < kRowsPerRound; ++i) {
            const qint64 id = agent.insert(now.addDays(-2).addSecs(i), QStringLiteral("appSwitch"),
                                           QStringLiteral("old.rows"),
                                           QStringLiteral("old page %1.%2").arg(round).arg(i));
            agent.exec(QStringLiteral("UPDATE events SET synced = 1 WHERE id = %1").arg(id));
        }
        agent.commit();
    }

    static bool waitFor(QProcess &child, const QByteArray &line, QByteArray &output) {
        QDeadlineTimer deadline(60000);
        while (!output.contains(line) && child.state() == QProcess::Running &&
               !deadline.hasExpired()) {
            child.waitForReadyRead(20);
            output += child.readAll();
        }
        return output.contains(line);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The consent file makes the start-up job rewrite old titles first, as the App does.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
        const QString flag = QString::fromStdString(pelto::paths::agentEnabledFlagPath());
        QVERIFY(QDir().mkpath(QFileInfo(flag).absolutePath()));
        QFile file(flag);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void cleanup() {
        QFile::remove(peltoDb());
        QFile::remove(agentDb());
    }

    void endedMidCopyLosesNoRow_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("rounds");
        QTest::addRow("SIGKILL just after the read") << int(SIGKILL) << false << 8;
        QTest::addRow("SIGTERM 1.2 s into a busy start") << int(SIGTERM) << true << 4;
    }

    void endedMidCopyLosesNoRow() {
        QFETCH(int, signal);
        QFETCH(bool, busy);
        QFETCH(int, rounds);
        QVERIFY(QDir().mkpath(QFileInfo(agentDb()).absolutePath()));
        AgentDbFixture agent(agentDb());
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        const char *name = signal == SIGKILL ? "SIGKILL" : "SIGTERM";
        std::printf("agent-copy %s: seed %u\n", name, seed);

        int endedMidCopy = 0;
        for (int round = 0; round < rounds; ++round) {
            addRows(agent, round, busy);
            auto child = startChild(busy);
            QVERIFY(child->waitForStarted(10000));
            QByteArray output;
            int delayMs = 1200;
            if (signal == SIGKILL) {
                QVERIFY2(waitFor(*child, "AgentBridge: Read ", output), output.constData());
                delayMs = int(random.bounded(51));
            }
            QDeadlineTimer killAt(delayMs);
            while (child->state() == QProcess::Running && !killAt.hasExpired())
                child->waitForFinished(int(std::max<qint64>(1, killAt.remainingTime())));
            if (child->state() == QProcess::Running) {
                ::kill(pid_t(child->processId()), signal);
                ++endedMidCopy;
            }
            QVERIFY(child->state() == QProcess::NotRunning || child->waitForFinished(10000));
        }
        const int lostToKills = lostRows();

        // Left alone, the next start copies whatever the kills left waiting.
        auto last = startChild(false);
        QVERIFY(last->waitForFinished(120000));
        QVERIFY2(last->exitStatus() == QProcess::NormalExit && last->exitCode() == 0,
                 last->readAll().constData());
        const int lost = lostRows();
        const int waiting = agent.count(QStringLiteral("synced = 0"));
        std::printf("agent-copy %s: %d of %d rounds ended mid-copy, %d rows of %d lost (%d after "
                    "the kills), %d still waiting\n",
                    name, endedMidCopy, rounds, lost, rounds * kRowsPerRound, lostToKills, waiting);
        std::fflush(stdout);
        QCOMPARE(lost, 0);
        QCOMPARE(waiting, 0);
    }
};

QTEST_GUILESS_MAIN(AgentCopyKillTest)
#include "AgentCopyKillTest.moc"
