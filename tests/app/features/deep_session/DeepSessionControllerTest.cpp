#include "DbFixture.h"
#include "LogCapture.h"
#include "SessionHarness.h"

#include "features/deep_session/TrackingToggle.h"

#include <stdexcept>

using namespace pelto;
using namespace std::chrono_literals;
using db::DeepSessionRecord;
using deep_session::DeepSessionController;
using domain::DeepSessionState;
using testing::FakeHost;
using testing::LogCapture;

namespace {

class FakeTracking : public deep_session::TrackingToggle {
public:
    bool tracking = false;
    bool throws = false;
    QStringList calls;

    bool isTracking() const override {
        if (throws)
            throw std::runtime_error("engine gone");
        return tracking;
    }
    void startTracking() override { calls << QStringLiteral("start"); }
    void stopTracking() override { calls << QStringLiteral("stop"); }
};

// The shared controller set-up, with a fake engine behind its tracking toggle.
struct Harness : trackingtest::SessionHarness {
    explicit Harness(const QString &dir)
        : SessionHarness(dir, [this] { return &tracking; }) {}

    std::vector<DeepSessionRecord> rows() {
        // The controller's writes are not awaited; two reads behind them see their result.
        awaitOk(sessionDao.getAll());
        return awaitOk(sessionDao.getAll());
    }

    QList<FakeHost::Call> menuBarCalls() const {
        return host.calls(QString::fromLatin1(channels::kMenubar),
                          QStringLiteral("updateSessionInMenuBar"));
    }

    void action(const char *text) {
        host.emitEvent(QString::fromLatin1(channels::kMenubarEvents), Value(text));
    }

    FakeTracking tracking;
};

} // namespace

class DeepSessionControllerTest : public QObject {
    Q_OBJECT

private:
    trackingtest::HarnessFolders m_folders;

private slots:
    void endsAndStoresTheRow_data();
    void endsAndStoresTheRow();
    void countsOnlyDuringASession();
    void menuBarShowsProgress();
    void menuBarActions_data();
    void menuBarActions();
    void startDuringASessionClosesTheRunningOne();
    void refusesLengthsItCannotRun_data();
    void refusesLengthsItCannotRun();
};

void DeepSessionControllerTest::endsAndStoresTheRow_data() {
    QTest::addColumn<int>("runSeconds");
    QTest::addColumn<bool>("endEarly");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("storedElapsed");
    QTest::addColumn<QString>("logLine");

    QTest::addRow("left alone completes at the planned length")
        << 1500 << false << "completed" << 1500 << "Ostrel: Session complete! 1500s, 2 switches";
    QTest::addRow("ended after 90 s")
        << 90 << true << "cancelled" << 90 << "Ostrel: Session ended — 90s, 2 switches";
    QTest::addRow("ended one tick before completion")
        << 1499 << true << "cancelled" << 1499 << "Ostrel: Session ended — 1499s, 2 switches";
    QTest::addRow("ended within the first second") << 0 << true << "cancelled" << 0 << QString();
}

void DeepSessionControllerTest::endsAndStoresTheRow() {
    QFETCH(int, runSeconds);
    QFETCH(bool, endEarly);
    QFETCH(QString, status);
    QFETCH(int, storedElapsed);
    QFETCH(QString, logLine);

    LogCapture log;
    Harness h(m_folders.next());
    h.controller.startSession(25, true, {QStringLiteral("code"), QStringLiteral("kitty")},
                              QStringLiteral("write the parser"));
    const QString localId = h.controller.state().localSessionId.value_or(QString());
    QVERIFY(!localId.isEmpty());
    QVERIFY(log.lines().contains(
        QStringLiteral("Ostrel: Deep session started — 25m (local: %1)").arg(localId)));
    h.controller.incrementSwitch();
    h.controller.incrementSwitch();
    h.controller.incrementPhoneUnlock();
    h.controller.onUrgeDetected();
    h.controller.onUrgeResisted();

    {
        const std::vector<DeepSessionRecord> rows = h.rows();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].status, QStringLiteral("active"));
        QCOMPARE(rows[0].durationSeconds, 1500);
        QCOMPARE(rows[0].focusApps, QStringLiteral(R"(["code","kitty"])"));
        QCOMPARE(rows[0].intention, std::optional<QString>(QStringLiteral("write the parser")));
    }

    h.clock.advance(std::chrono::seconds(runSeconds));
    if (runSeconds < 1500)
        QCOMPARE(h.controller.state().elapsedSeconds, runSeconds);
    if (endEarly)
        h.controller.endSession();

    QCOMPARE(h.controller.state(), DeepSessionState{});
    const std::vector<DeepSessionRecord> rows = h.rows();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].id, localId);
    QCOMPARE(rows[0].status, status);
    QCOMPARE(rows[0].elapsedSeconds, storedElapsed);
    QCOMPARE(rows[0].switchCount, 2);
    QCOMPARE(rows[0].phoneUnlocks, 1);
    QCOMPARE(rows[0].urgesTotal, 1);
    QCOMPARE(rows[0].urgesResisted, 1);
    QCOMPARE(rows[0].synced, false);

    const bool logged = std::any_of(log.lines().cbegin(), log.lines().cend(), [](const QString &l) {
        return l.startsWith(QStringLiteral("Ostrel: Session ended")) ||
               l.startsWith(QStringLiteral("Ostrel: Session complete"));
    });
    QCOMPARE(logged, !logLine.isEmpty());
    if (!logLine.isEmpty())
        QVERIFY2(log.lines().contains(logLine), qPrintable(log.lines().join('\n')));

    // The start, every tick that did not complete, and the end; the last one shows idle.
    const QList<FakeHost::Call> calls = h.menuBarCalls();
    QCOMPARE(calls.size(), 1 + std::min(runSeconds, 1499) + 1);
    QCOMPARE(calls.last().arguments.dump(),
             std::string(R"({"isActive":false,"remaining":0,"progress":0.0})"));

    // Time going on after the end changes nothing.
    h.clock.advance(10s);
    QCOMPARE(h.controller.state(), DeepSessionState{});
    QCOMPARE(h.menuBarCalls().size(), calls.size());
}

void DeepSessionControllerTest::countsOnlyDuringASession() {
    Harness h(m_folders.next());
    h.controller.incrementSwitch();
    h.controller.incrementPhoneUnlock();
    h.controller.onUrgeDetected();
    h.controller.onUrgeResisted();
    QCOMPARE(h.controller.state(), DeepSessionState{});

    h.controller.startSession(10);
    h.controller.incrementSwitch();
    h.controller.incrementPhoneUnlock();
    h.controller.onUrgeDetected();
    h.controller.onUrgeResisted();
    const DeepSessionState s = h.controller.state();
    QCOMPARE(s.switchCount, 1);
    QCOMPARE(s.phoneUnlocks, 1);
    QCOMPARE(s.urgesTotal, 1);
    QCOMPARE(s.urgesResisted, 1);

    // An end while idle touches no row and only pushes the idle values.
    h.controller.endSession();
    h.host.clearCalls();
    h.controller.endSession();
    QCOMPARE(h.menuBarCalls().size(), 1);
    QCOMPARE(h.rows().size(), size_t(1));
}

void DeepSessionControllerTest::menuBarShowsProgress() {
    Harness h(m_folders.next());
    h.controller.startSession(25);
    QCOMPARE(h.menuBarCalls().first().arguments.dump(),
             std::string(R"({"isActive":true,"remaining":1500,"progress":0.0})"));
    h.clock.advance(750s);
    QCOMPARE(h.menuBarCalls().last().arguments.dump(),
             std::string(R"({"isActive":true,"remaining":750,"progress":0.5})"));
}

void DeepSessionControllerTest::menuBarActions_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<qint64>("storedMinutes"); // 0: none stored
    QTest::addColumn<bool>("trackingOn");
    QTest::addColumn<bool>("trackingThrows");
    QTest::addColumn<int>("expectedDuration"); // 0: idle afterwards
    QTest::addColumn<QStringList>("trackingCalls");

    QTest::addRow("start without a stored length")
        << QStringList{"startSession"} << qint64(0) << false << false << 1500 << QStringList{};
    QTest::addRow("start with the last length")
        << QStringList{"startSession"} << qint64(40) << false << false << 2400 << QStringList{};
    QTest::addRow("a second start is ignored")
        << QStringList{"startSession", "startSession"} << qint64(0) << false << false << 1500
        << QStringList{};
    QTest::addRow("a stored negative length starts nothing")
        << QStringList{"startSession"} << qint64(-10) << false << false << 0 << QStringList{};
    QTest::addRow("end") << QStringList{"startSession", "endSession"} << qint64(0) << false << false
                         << 0 << QStringList{};
    QTest::addRow("tracking on is stopped")
        << QStringList{"toggleTracking"} << qint64(0) << true << false << 0 << QStringList{"stop"};
    QTest::addRow("tracking off is started") << QStringList{"toggleTracking"} << qint64(0) << false
                                             << false << 0 << QStringList{"start"};
    QTest::addRow("a failing tracking engine is logged")
        << QStringList{"toggleTracking"} << qint64(0) << false << true << 0 << QStringList{};
    QTest::addRow("dashboard and quit are the host's")
        << QStringList{"openDashboard", "quit"} << qint64(0) << false << false << 0
        << QStringList{};
}

void DeepSessionControllerTest::menuBarActions() {
    QFETCH(QStringList, actions);
    QFETCH(qint64, storedMinutes);
    QFETCH(bool, trackingOn);
    QFETCH(bool, trackingThrows);
    QFETCH(int, expectedDuration);
    QFETCH(QStringList, trackingCalls);

    LogCapture log;
    Harness h(m_folders.next());
    if (storedMinutes != 0)
        h.preferences->setInt(QString::fromLatin1(DeepSessionController::kLastDurationKey),
                              storedMinutes);
    h.tracking.tracking = trackingOn;
    h.tracking.throws = trackingThrows;

    for (const QString &a : actions)
        h.action(a.toUtf8().constData());
    h.host.emitEvent(QString::fromLatin1(channels::kMenubarEvents), nullptr);

    QCOMPARE(h.controller.state().isActive, expectedDuration > 0);
    QCOMPARE(h.controller.state().durationSeconds, expectedDuration);
    QCOMPARE(h.tracking.calls, trackingCalls);
    for (const QString &a : actions)
        QVERIFY(log.lines().contains(QStringLiteral("Ostrel: Menu bar action — ") + a));
    QCOMPARE(log.lines().filter(QStringLiteral("Menu bar action")).size(), actions.size());
    QCOMPARE(log.lines().contains(QStringLiteral("Ostrel: Toggle tracking error: engine gone")),
             trackingThrows);
}

void DeepSessionControllerTest::startDuringASessionClosesTheRunningOne() {
    Harness h(m_folders.next());
    h.controller.startSession(25, false, {QStringLiteral("code")}, QStringLiteral("first"));
    const QString firstId = *h.controller.state().localSessionId;
    h.controller.incrementSwitch();
    h.clock.advance(100s);

    h.controller.startSession(10);
    const DeepSessionState s = h.controller.state();
    QVERIFY(s.isActive);
    QVERIFY(s.localSessionId != firstId);
    QCOMPARE(s.durationSeconds, 600);
    QCOMPARE(s.elapsedSeconds, 0);
    QCOMPARE(s.switchCount, 0);
    QCOMPARE(s.intention, std::nullopt);
    QCOMPARE(s.focusApps, QStringList{});
    QCOMPARE(s.autoSuppressReminders, true);

    // One timer only: the new session counts one second per second.
    h.clock.advance(5s);
    QCOMPARE(h.controller.state().elapsedSeconds, 5);

    std::vector<DeepSessionRecord> rows = h.rows();
    QCOMPARE(rows.size(), size_t(2));
    std::partition(rows.begin(), rows.end(),
                   [&](const DeepSessionRecord &r) { return r.id == firstId; });
    QCOMPARE(rows[0].id, firstId);
    QCOMPARE(rows[0].status, QStringLiteral("cancelled"));
    QCOMPARE(rows[0].elapsedSeconds, 100);
    QCOMPARE(rows[0].switchCount, 1);
    QCOMPARE(rows[1].status, QStringLiteral("active"));
}

void DeepSessionControllerTest::refusesLengthsItCannotRun_data() {
    QTest::addColumn<int>("minutes");
    QTest::addRow("zero") << 0;
    QTest::addRow("negative") << -10;
    QTest::addRow("seconds beyond 32 bits") << 35791395;
}

// A hand-edited preset once ran as a "completed" session of -600 s; now nothing starts, no row is
// written and a running session goes on untouched.
void DeepSessionControllerTest::refusesLengthsItCannotRun() {
    QFETCH(int, minutes);
    LogCapture log;
    Harness h(m_folders.next());
    h.controller.startSession(minutes);
    QVERIFY(!h.controller.state().isActive);
    h.clock.advance(2s);
    QVERIFY(h.rows().empty());

    h.controller.startSession(25);
    const DeepSessionState running = h.controller.state();
    h.controller.startSession(minutes, true, {}, QStringLiteral("preset"));
    QCOMPARE(h.controller.state(), running);
    h.clock.advance(10s);
    QCOMPARE(h.controller.state().elapsedSeconds, 10);
    const std::vector<DeepSessionRecord> rows = h.rows();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].status, QStringLiteral("active"));
    QVERIFY(log.lines().contains(
        QStringLiteral("Ostrel: Refusing a deep session of %1 minutes").arg(minutes)));
}

QTEST_GUILESS_MAIN(DeepSessionControllerTest)
#include "DeepSessionControllerTest.moc"
