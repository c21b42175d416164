#include "AgentMonitor.h"
#include "AgentTestSupport.h"
#include "EventStore.h"
#include "FakeClock.h"
#include "InstanceLock.h"
#include "Logger.h"
#include "ScriptedActivitySource.h"

#include <QtTest>

#include <memory>
#include <optional>

using namespace pelto::agent;
using namespace std::chrono_literals;
using agenttest::eventRows;
using agenttest::execSql;
using agenttest::logMessages;

namespace {

RunningApp app(const QString &bundleId, std::int64_t pid) {
    RunningApp running;
    if (!bundleId.isEmpty()) {
        running.bundleId = bundleId.toStdString();
    }
    running.pid = pid;
    running.window = static_cast<std::uint64_t>(pid) * 10;
    return running;
}

// One agent's worth of parts around a monitor: a real database and log in a temporary folder,
// the scripted source and a clock that only moves when told.
struct Rig {
    QTemporaryDir dir;
    FakeClock clock{FakeClock::at("2025-03-07T14:00:00Z")};
    Logger logger{(dir.path() + "/agent.log").toStdString(), clock};
    EventStore store{logger, clock, (dir.path() + "/pelto").toStdString()};
    TimerQueue timers{clock};
    ScriptedActivitySource source;
    std::optional<AgentMonitor> monitor;

    QString dbPath() const { return dir.path() + "/pelto/agent_events.db"; }
    QString flagPath() const { return dir.path() + "/pelto/.ax_trusted"; }
    QStringList rows() const { return eventRows(dbPath()); }
    QStringList log() const { return logMessages(dir.path() + "/agent.log"); }

    void start() {
        monitor.emplace(store, source, timers, logger, flagPath().toStdString());
        monitor->start();
    }
    void advance(std::chrono::steady_clock::duration by) { clock.advance(by, timers); }
};

} // namespace

// The monitor decides which observations become rows. It is driven here through the scripted
// source and the fake clock, and judged by the rows, the log and the flag file it leaves.
class AgentMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_rig = std::make_unique<Rig>(); }
    void cleanup() { m_rig.reset(); }

    void recordsApplicationSwitches_data() {
        QTest::addColumn<QStringList>("activations"); // bundle ids; empty for none
        QTest::addColumn<QStringList>("expectedRows");

        QTest::addRow("A then B then A")
            << QStringList{"org.example.A", "org.example.B", "org.example.A"}
            << QStringList{"appSwitch|org.example.A|Title A", "appSwitch|org.example.B|Title B",
                           "appSwitch|org.example.A|Title A"};
        QTest::addRow("the same application twice")
            << QStringList{"org.example.A", "org.example.A"}
            << QStringList{"appSwitch|org.example.A|Title A"};
        QTest::addRow("applications without an id are one unknown")
            << QStringList{"", ""} << QStringList{"appSwitch|unknown|Title "};
        QTest::addRow("unknown between named ones")
            << QStringList{"", "org.example.A", ""}
            << QStringList{"appSwitch|unknown|Title ", "appSwitch|org.example.A|Title A",
                           "appSwitch|unknown|Title "};
        QTest::addRow("ids compare case-sensitively")
            << QStringList{"org.example.a", "org.example.A"}
            << QStringList{"appSwitch|org.example.a|Title a", "appSwitch|org.example.A|Title A"};
    }

    void recordsApplicationSwitches() {
        QFETCH(QStringList, activations);
        Rig &rig = *m_rig;
        rig.start();
        QStringList expectedLog;
        std::int64_t pid = 100;
        for (const QString &id : activations) {
            const RunningApp running = app(id, ++pid);
            rig.source.setWindowTitle(running.pid, ("Title " + id.section('.', -1)).toStdString());
            const bool isNew = !rig.monitor->lastBundleId() ||
                               *rig.monitor->lastBundleId() !=
                                   (id.isEmpty() ? std::string("unknown") : id.toStdString());
            if (isNew) {
                expectedLog << "appSwitch: " + (id.isEmpty() ? QString("unknown") : id);
            }
            rig.source.activate(running);
        }
        QTEST(rig.rows(), "expectedRows");
        QStringList switchLines = rig.log().filter("appSwitch: ");
        QCOMPARE(switchLines, expectedLog);
    }

    void recordsTheFrontApplicationAtStart() {
        Rig &rig = *m_rig;
        rig.source.setFrontmost(app("org.example.Front", 7));
        rig.source.setWindowTitle(7, "Inbox (3)");
        rig.start();

        QCOMPARE(rig.rows(), QStringList{"appSwitch|org.example.Front|Inbox (3)"});
        const QStringList log = rig.log();
        QCOMPARE(log.mid(log.indexOf("Starting app monitor")),
                 QStringList({"Starting app monitor", "appSwitch: org.example.Front",
                              "Monitor started (AX permission: yes)"}));
        QVERIFY(QFile::exists(rig.flagPath()));
    }

    void readsTitlesOnlyWithPermission_data() {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QStringList>("expectedRows");

        QTest::addRow("trusted") << true
                                 << QStringList{"appSwitch|org.example.A|Report.odt",
                                                "appSwitch|org.example.B|Draft",
                                                "windowChange|org.example.B|Draft 2",
                                                "windowChange|org.example.B|Draft 2",
                                                "windowChange|org.example.B|<null>"};
        QTest::addRow("not trusted")
            << false
            << QStringList{"appSwitch|org.example.A|<null>", "appSwitch|org.example.B|<null>"};
    }

    void readsTitlesOnlyWithPermission() {
        QFETCH(bool, trusted);
        Rig &rig = *m_rig;
        rig.source.setTrusted(trusted);
        rig.source.setWindowTitle(1, "Report.odt");
        rig.source.setWindowTitle(2, "Draft");
        rig.start();

        rig.source.activate(app("org.example.A", 1));
        rig.source.activate(app("org.example.B", 2));
        // Every notification is a row, also when the title did not change.
        rig.source.changeObservedTitle("Draft 2");
        rig.source.changeObservedTitle("Draft 2");
        rig.source.changeObservedTitle(std::nullopt);

        QTEST(rig.rows(), "expectedRows");
        QCOMPARE(rig.source.observerAttachCount(), trusted ? 2 : 0);
    }

    void grantingPermissionAttachesWithoutARow() {
        Rig &rig = *m_rig;
        rig.source.setTrusted(false);
        QVERIFY(QDir().mkpath(rig.dir.path() + "/pelto"));
        rig.start();
        QVERIFY(!QFile::exists(rig.flagPath()));
        QVERIFY(rig.log().contains("Monitor started (AX permission: no — app switches only)"));

        // An application came to the front without the agent hearing of it.
        rig.source.setFrontmost(app("org.example.A", 1));
        rig.source.setTrusted(true);
        rig.advance(4999ms);
        QVERIFY(!QFile::exists(rig.flagPath()));
        rig.advance(1ms);

        QVERIFY(QFile::exists(rig.flagPath()));
        QVERIFY(rig.log().contains("Accessibility granted — enabling window title tracking"));
        QVERIFY(rig.source.observedApp());
        QCOMPARE(rig.source.observedApp()->pid, std::int64_t(1));
        // No application was ever activated, so a change has nothing to be recorded under.
        rig.source.changeObservedTitle("Ignored");
        QVERIFY(rig.rows().isEmpty());

        rig.source.setWindowTitle(2, "Now with title");
        rig.source.activate(app("org.example.B", 2));
        rig.source.changeObservedTitle("Renamed");
        QCOMPARE(rig.rows(), QStringList({"appSwitch|org.example.B|Now with title",
                                          "windowChange|org.example.B|Renamed"}));
    }

    void revokingPermissionRemovesTheFlag() {
        Rig &rig = *m_rig;
        rig.source.setWindowTitle(1, "A title");
        rig.source.setWindowTitle(2, "B title");
        rig.start();
        rig.source.activate(app("org.example.A", 1));
        QVERIFY(QFile::exists(rig.flagPath()));

        rig.source.setTrusted(false);
        rig.advance(5s);
        QVERIFY(!QFile::exists(rig.flagPath()));
        QVERIFY(!rig.log().contains("Accessibility granted — enabling window title tracking"));
        // The observer already attached stays until its application goes.
        QVERIFY(rig.monitor->isObserving());
        rig.source.activate(app("org.example.B", 2));
        QCOMPARE(rig.rows(), QStringList({"appSwitch|org.example.A|A title",
                                          "appSwitch|org.example.B|<null>"}));
        QCOMPARE(rig.source.observerAttachCount(), 1);

        rig.source.setTrusted(true);
        rig.advance(5s);
        QVERIFY(QFile::exists(rig.flagPath()));
        QCOMPARE(rig.source.observerAttachCount(), 2);
        QCOMPARE(rig.source.observedApp()->pid, std::int64_t(2));
        QCOMPARE(rig.rows().size(), 2);
    }

    void staleFlagIsRemovedAtAnUntrustedStart() {
        Rig &rig = *m_rig;
        QVERIFY(QDir().mkpath(rig.dir.path() + "/pelto"));
        QFile stale(rig.flagPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        rig.source.setTrusted(false);
        rig.start();
        QVERIFY(!QFile::exists(rig.flagPath()));
    }

    void recordsIdleAndReturn_data() {
        QTest::addColumn<bool>("withApplication");
        QTest::addColumn<QList<double>>("idleAtChecks");
        QTest::addColumn<QStringList>("expectedRows");
        QTest::addColumn<QStringList>("expectedLog");

        const QString app = "appSwitch|org.example.A|<null>";
        QTest::addRow("299 seconds is not idle")
            << true << QList<double>{299, 299.9} << QStringList{app} << QStringList{};
        QTest::addRow("300 seconds is idle once")
            << true << QList<double>{300, 330, 360} << QStringList{app, "idle|org.example.A|<null>"}
            << QStringList{"User went idle (300s)"};
        QTest::addRow("seconds are truncated in the log")
            << true << QList<double>{347.99} << QStringList{app, "idle|org.example.A|<null>"}
            << QStringList{"User went idle (347s)"};
        QTest::addRow("input returns once")
            << true << QList<double>{301, 4, 0}
            << QStringList{app, "idle|org.example.A|<null>", "active|org.example.A|<null>"}
            << QStringList{"User went idle (301s)", "User returned from idle"};
        QTest::addRow("idle and active alternate")
            << true << QList<double>{400, 1, 900, 2}
            << QStringList{app, "idle|org.example.A|<null>", "active|org.example.A|<null>",
                           "idle|org.example.A|<null>", "active|org.example.A|<null>"}
            << QStringList{"User went idle (400s)", "User returned from idle",
                           "User went idle (900s)", "User returned from idle"};
        QTest::addRow("before any application")
            << false << QList<double>{600, 3}
            << QStringList{"idle|<null>|<null>", "active|<null>|<null>"}
            << QStringList{"User went idle (600s)", "User returned from idle"};
    }

    void recordsIdleAndReturn() {
        QFETCH(bool, withApplication);
        QFETCH(QList<double>, idleAtChecks);
        Rig &rig = *m_rig;
        rig.source.setTrusted(false);
        rig.start();
        if (withApplication) {
            rig.source.activate(app("org.example.A", 1));
        }
        for (double idle : idleAtChecks) {
            rig.source.setIdleSeconds(idle);
            rig.advance(30s);
        }
        QTEST(rig.rows(), "expectedRows");
        QStringList idleLines;
        for (const QString &line : rig.log()) {
            if (line.startsWith("User ")) {
                idleLines << line;
            }
        }
        QTEST(idleLines, "expectedLog");
    }

    void checksIdleEveryThirtySeconds() {
        Rig &rig = *m_rig;
        rig.source.setIdleSeconds(1000);
        rig.start();
        rig.advance(29999ms);
        QVERIFY(rig.rows().isEmpty());
        rig.advance(1ms);
        QCOMPARE(rig.rows(), QStringList{"idle|<null>|<null>"});
        // A source that cannot tell the idle time changes nothing.
        rig.source.setIdleSeconds(std::nullopt);
        rig.advance(60s);
        QCOMPARE(rig.rows(), QStringList{"idle|<null>|<null>"});
        QVERIFY(rig.monitor->isIdle());
    }

    void applicationQuitDetachesTheObserver() {
        Rig &rig = *m_rig;
        rig.start();
        rig.source.activate(app("org.example.A", 1));
        QVERIFY(rig.monitor->isObserving());

        rig.source.terminate(app("org.example.Other", 9));
        QVERIFY(rig.monitor->isObserving());

        rig.source.terminate(app("org.example.A", 1));
        QVERIFY(!rig.monitor->isObserving());
        QVERIFY(!rig.source.observedApp());
        QCOMPARE(rig.rows(), QStringList{"appSwitch|org.example.A|<null>"});
    }

    void failedObserverIsLogged() {
        Rig &rig = *m_rig;
        rig.source.setObserverFails(true);
        rig.start();
        rig.source.activate(app("org.example.A", 42));
        QCOMPARE(rig.rows(), QStringList{"appSwitch|org.example.A|<null>"});
        QVERIFY(rig.log().contains("Failed to create AXObserver for pid 42"));
        QVERIFY(!rig.monitor->isObserving());
    }

    void prunesOnceADayFromADayAfterStart() {
        Rig &rig = *m_rig;
        const QString insert =
            "INSERT INTO events (timestamp, type, synced) VALUES ('%1', 'idle', %2)";
        QVERIFY(execSql(rig.dbPath(), insert.arg("2025-01-01T10:00:00Z").arg(1)));
        QVERIFY(execSql(rig.dbPath(), insert.arg("2025-01-01T10:00:00Z").arg(0)));
        QVERIFY(execSql(rig.dbPath(), insert.arg("2025-02-07T10:00:00Z").arg(1)));
        rig.source.setTrusted(false);
        rig.start();

        rig.advance(86399s);
        QCOMPARE(rig.rows().size(), 3);
        rig.advance(1s);
        QCOMPARE(agenttest::fullEventRows(rig.dbPath()),
                 QStringList({"2|2025-01-01T10:00:00Z|idle|<null>|<null>|0",
                              "3|2025-02-07T10:00:00Z|idle|<null>|<null>|1"}));
        // A day later that row is older than 30 days too.
        rig.advance(86400s);
        QCOMPARE(rig.rows().size(), 1);
    }

    void stopEndsObservingAndTimers() {
        Rig &rig = *m_rig;
        rig.source.setIdleSeconds(1000);
        rig.start();
        rig.source.activate(app("org.example.A", 1));
        rig.monitor->stop();

        QCOMPARE(rig.log().last(), QString("Monitor stopped"));
        QVERIFY(!rig.source.hasListener());
        QVERIFY(!rig.source.observedApp());
        QCOMPARE(rig.timers.size(), std::size_t(0));
        QVERIFY(QFile::exists(rig.flagPath()));
        rig.advance(120s);
        QCOMPARE(rig.rows(), QStringList{"appSwitch|org.example.A|<null>"});
    }

    // Within one permission poll of the folder going, the fresh database starts with the
    // application in front, so its time is not credited to nobody, and the flag is back.
    void startsTheFreshDatabaseWithTheFrontApplication() {
        Rig &rig = *m_rig;
        bool takenOver = false;
        rig.source.setFrontmost(app("org.example.Front", 7));
        rig.source.setWindowTitle(7, "Inbox");
        rig.start();
        rig.monitor->setTakenOverHandler([&] { takenOver = true; });
        QVERIFY(QDir(rig.dir.path() + "/pelto").removeRecursively());

        rig.advance(4s);
        QVERIFY(!QFile::exists(rig.dbPath()));
        rig.advance(1s);
        QCOMPARE(rig.rows(), QStringList{"appSwitch|org.example.Front|Inbox"});
        QVERIFY(QFile::exists(rig.flagPath()));
        rig.source.activate(app("org.example.B", 8));
        QCOMPARE(rig.rows(), QStringList({"appSwitch|org.example.Front|Inbox",
                                          "appSwitch|org.example.B|<null>"}));
        QVERIFY(!takenOver);

        // A second agent that locks the next fresh folder first is left to run alone.
        QVERIFY(QDir(rig.dir.path() + "/pelto").removeRecursively());
        QVERIFY(QDir().mkpath(rig.dir.path() + "/pelto"));
        InstanceLock other((rig.dir.path() + "/pelto/.agent.lock").toStdString());
        rig.advance(5s);
        QVERIFY(takenOver);
    }

private:
    std::unique_ptr<Rig> m_rig;
};

QTEST_APPLESS_MAIN(AgentMonitorTest)
#include "AgentMonitorTest.moc"
