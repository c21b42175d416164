#include "LogCapture.h"
#include "TrackingHarness.h"

#include <QSignalSpy>

using namespace pelto;
using namespace trackingtest;
using domain::EventType;
using testing::LogCapture;

namespace {

// "type|id|title|name": switch, tab, idle or active; an empty title or name is none.
void play(Harness &h, const QStringList &script) {
    static const QHash<QString, EventType> types = {
        {QStringLiteral("switch"), EventType::appSwitch},
        {QStringLiteral("tab"), EventType::tabChange},
        {QStringLiteral("idle"), EventType::idleStart},
        {QStringLiteral("active"), EventType::idleEnd},
    };
    for (const QString &line : script) {
        const QStringList f = line.split(QLatin1Char('|'));
        const QString title = f.value(2).isEmpty() ? QString() : f.value(2);
        const QString name = f.value(3).isEmpty() ? QString() : f.value(3);
        h.deliver(types.value(f.value(0)), f.value(1), title, name);
    }
}

QString countsText(const QMap<QString, int> &counts) {
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    return parts.join(QLatin1Char(','));
}

QCoro::Task<HostReply> nameAfter(platform::Clock *clock, std::string name) {
    co_await clock->sleep(std::chrono::seconds(1));
    co_return HostReply::ok(Value(name));
}

} // namespace

// The live half of the tracking service: what events do to its state, the five-minute score,
// the popover values, the tracked minutes and how starts and stops combine.
class TrackingServiceTest : public QObject {
    Q_OBJECT

private:
    HarnessFolders m_folders;

    std::unique_ptr<Harness> harness() {
        auto h = std::make_unique<Harness>(m_folders.next());
        h->create();
        return h;
    }

    // Tracking runs exactly once: an event counts one switch, the minute's progress announces
    // one change, and the five-minute score arrives.
    static void expectOneLiveRun(Harness &h) {
        h.deliver(EventType::appSwitch, QStringLiteral("a"));
        QCOMPARE(h.service->state().switchCount, 1);
        QSignalSpy changes(h.service.get(), &tracking::TrackingService::stateChanged);
        h.advance(60s);
        QCOMPARE(changes.count(), 1);
        h.advance(240s);
        QTRY_VERIFY(h.service->state().currentScore.has_value());
    }

private slots:
    void eventsShapeTheState_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("recentApps");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<int>("switchCount");
        QTest::addColumn<QString>("activeApp");
        QTest::addColumn<QString>("activeAppName");
        QTest::addColumn<QString>("activeWindowTitle");

        QTest::addRow("switches A, B, A")
            << QStringList{"switch|A|a1|Alpha", "switch|B|b1|Beta", "switch|A|a2|Alpha"}
            << QStringList{"A", "B"} << "A=2,B=1" << 3 << "A"
            << "Alpha"
            << "a2";
        QTest::addRow("a window change moves the front and counts nothing")
            << QStringList{"switch|A|a1|Alpha", "tab|B|b1|Beta"} << QStringList{"A"} << "A=1" << 1
            << "B"
            << "Beta"
            << "b1";
        QTest::addRow("idle and active change nothing")
            << QStringList{"switch|A|a1|Alpha", "idle|B||", "active|B||"} << QStringList{"A"}
            << "A=1" << 1 << "A"
            << "Alpha"
            << "a1";
        QTest::addRow("a switch without name or title keeps the previous ones")
            << QStringList{"switch|A|a1|Alpha", "switch|B||"} << QStringList{"B", "A"} << "A=1,B=1"
            << 2 << "B"
            << "Alpha"
            << "a1";

        QStringList many;
        QStringList recent;
        for (int i = 1; i <= 17; ++i)
            many << QStringLiteral("switch|app%1|t|App").arg(i, 2, 10, QLatin1Char('0'));
        many << QStringLiteral("switch|app03|t|App");
        recent << QStringLiteral("app03");
        for (int i = 17; i >= 4; --i)
            recent << QStringLiteral("app%1").arg(i, 2, 10, QLatin1Char('0'));
        QString counts;
        for (int i = 1; i <= 17; ++i)
            counts += QStringLiteral("%1app%2=%3")
                          .arg(i == 1 ? QString() : QStringLiteral(","))
                          .arg(i, 2, 10, QLatin1Char('0'))
                          .arg(i == 3 ? 2 : 1);
        QTest::addRow("recent applications stop at 15, counts do not")
            << many << recent << counts << 18 << "app03"
            << "App"
            << "t";
    }

    void eventsShapeTheState() {
        QFETCH(QStringList, script);
        QFETCH(QStringList, recentApps);
        QFETCH(QString, counts);
        QFETCH(int, switchCount);
        QFETCH(QString, activeApp);
        QFETCH(QString, activeAppName);
        QFETCH(QString, activeWindowTitle);

        auto h = harness();
        h->start();
        play(*h, script);

        const tracking::TrackingServiceState &s = h->service->state();
        QCOMPARE(s.recentApps, recentApps);
        QCOMPARE(countsText(s.appSwitchCounts), counts);
        QCOMPARE(s.switchCount, switchCount);
        QCOMPARE(s.activeApp, std::optional<QString>(activeApp));
        QCOMPARE(s.activeAppName, std::optional<QString>(activeAppName));
        QCOMPARE(s.activeWindowTitle, std::optional<QString>(activeWindowTitle));
        QCOMPARE(h->service->recentEvents().size(), qsizetype(script.size()));
    }

    void recentEventsAreTrimmed_data() {
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("oldestKept");

        QTest::addRow("1,000 are all kept") << 1000 << 1000 << "agent_1";
        QTest::addRow("the 1,001st cuts back to the last 500") << 1001 << 500 << "agent_502";
        QTest::addRow("then the list grows again") << 1500 << 999 << "agent_502";
    }

    void recentEventsAreTrimmed() {
        QFETCH(int, events);
        QFETCH(int, kept);
        QFETCH(QString, oldestKept);

        auto h = harness();
        h->start();
        for (int i = 0; i < events; ++i)
            h->deliver(EventType::appSwitch, i % 2 ? QStringLiteral("a") : QStringLiteral("b"));

        const QList<domain::ActivityEvent> &recent = h->service->recentEvents();
        QCOMPARE(recent.size(), qsizetype(kept));
        QCOMPARE(recent.constFirst().id, oldestKept);
        QCOMPARE(recent.constLast().id, QStringLiteral("agent_%1").arg(events));
        QCOMPARE(h->service->state().switchCount, events);
    }

    // Switches, not window changes, count into the running session.
    void switchesCountIntoTheSession() {
        auto h = harness();
        h->start();
        h->deliver(EventType::appSwitch, QStringLiteral("a"));
        h->controller.startSession(25);
        h->deliver(EventType::appSwitch, QStringLiteral("b"));
        h->deliver(EventType::tabChange, QStringLiteral("b"));
        h->deliver(EventType::appSwitch, QStringLiteral("c"));
        QCOMPARE(h->controller.state().switchCount, 2);
        QCOMPARE(h->service->state().switchCount, 3);
    }

    void scoreTick_data() {
        QTest::addColumn<QList<int>>("switchAges");
        QTest::addColumn<QList<int>>("windowChangeAges");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("counted");

        // Ages in seconds before the tick; exactly 300 s old is outside the window.
        QTest::addRow("5 recent switches, 2 older")
            << QList<int>{10, 50, 100, 200, 299, 300, 1000} << QList<int>{} << 85 << "deep" << 5;
        QTest::addRow("7 recent switches")
            << QList<int>{1, 2, 3, 4, 5, 6, 7} << QList<int>{} << 79 << "stable" << 7;
        QTest::addRow("window changes do not count")
            << QList<int>{20} << QList<int>{5, 6, 7} << 97 << "deep" << 1;
        QTest::addRow("events, but none in the last five minutes")
            << QList<int>{301, 400} << QList<int>{} << 100 << "deep" << 0;
        QTest::addRow("no event at all") << QList<int>{} << QList<int>{} << -1 << "" << 0;
    }

    void scoreTick() {
        QFETCH(QList<int>, switchAges);
        QFETCH(QList<int>, windowChangeAges);
        QFETCH(int, score);
        QFETCH(QString, state);
        QFETCH(int, counted);

        auto h = harness();
        const QDateTime startedAt = h->clock.nowLocal();
        h->start();
        const QDateTime tick = startedAt.addSecs(tracking::TrackingService::kScoreIntervalSeconds);
        h->advance(299s);
        auto deliverAged = [&](EventType type, int age) {
            domain::ActivityEvent e = h->event(type, QStringLiteral("app"));
            e.timestamp = tick.addSecs(-age);
            h->repository.deliver(e);
        };
        for (int age : switchAges)
            deliverAged(EventType::appSwitch, age);
        for (int age : windowChangeAges)
            deliverAged(EventType::tabChange, age);
        QCOMPARE(h->popovers().size(), 1);

        h->advance(1s);
        if (score < 0) {
            QVERIFY(!h->service->state().currentScore);
            QCOMPARE(h->popovers().size(), 1);
            QVERIFY(awaitOk(h->scoreDao.getScores(startedAt, tick)).empty());
            return;
        }
        QTRY_VERIFY(h->service->state().currentScore.has_value());
        const domain::FocusScore current = *h->service->state().currentScore;
        QCOMPARE(current.score, score);
        QCOMPARE(domain::nameOf(current.state), state);
        QCOMPARE(current.switchCount, counted);
        QCOMPARE(current.timestamp, tick);

        const std::vector<db::FocusScoreRow> rows = awaitOk(h->scoreDao.getScores(startedAt, tick));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].score, score);
        QCOMPARE(rows[0].state, state);
        QCOMPARE(rows[0].switchCount, counted);

        QCOMPARE(h->popovers().size(), 2);
        QCOMPARE(h->popovers().last()["score"].get<int>(), score);
        QCOMPARE(QString::fromStdString(h->popovers().last()["focusState"].get<std::string>()),
                 state);
    }

    // A score that cannot be stored goes no further: no state, no popover, no upload.
    void failedSaveStopsTheScore() {
        LogCapture log;
        const QString dir = m_folders.next();
        // A folder where the database file must be.
        QVERIFY(QDir(dir).mkpath(QStringLiteral("pelto.db")));
        Harness h(dir);
        h.create();
        h.start();
        h.advance(10s);
        h.deliver(EventType::appSwitch, QStringLiteral("a"));
        h.advance(290s);
        QTRY_VERIFY(std::any_of(log.lines().cbegin(), log.lines().cend(), [](const QString &l) {
            return l.startsWith(QStringLiteral("Ostrel: Failed to save focus score: "));
        }));
        QVERIFY(!h.service->state().currentScore);
        QCOMPARE(h.popovers().size(), 1);
    }

    // The popover is pushed at start, at each score and at stop, never per event, with its keys
    // in the fixed order.
    void popoverValues() {
        auto h = harness();
        h->start();
        h->advance(10s);
        h->deliver(EventType::appSwitch, QStringLiteral("a"));
        h->deliver(EventType::appSwitch, QStringLiteral("b"));
        h->advance(290s);
        QTRY_VERIFY(h->service->state().currentScore.has_value());
        awaitOk(h->service->stopTrackingAsync());

        QStringList sent;
        for (const Value &v : h->popovers())
            sent << QString::fromStdString(v.dump());
        // The score's push waits for the score to be stored, after that moment's minute tick.
        QCOMPARE(
            sent,
            (QStringList{
                R"({"score":0,"focusState":"unknown","deepWork":0,"shallow":0,"switches":0,"isTracking":true})",
                R"({"score":94,"focusState":"deep","deepWork":5,"shallow":0,"switches":2,"isTracking":true})",
                R"({"score":94,"focusState":"deep","deepWork":5,"shallow":0,"switches":2,"isTracking":false})",
            }));
    }

    void popoverFailureIsLogged() {
        LogCapture log;
        auto h = harness();
        h->host.removeHandler(QString::fromLatin1(channels::kMenubar),
                              QStringLiteral("updatePopover"));
        h->start();
        QVERIFY(h->service->state().isTracking);
        QVERIFY2(log.lines().contains(QStringLiteral(
                     "Ostrel: Failed to push to menu bar: no handler for method updatePopover on "
                     "channel com.ostrel/menubar")),
                 qPrintable(log.lines().join('\n')));
    }

    void trackedMinutesFollowTheLastStart() {
        auto h = harness();
        h->start();
        h->advance(59s);
        QCOMPARE(h->service->state().focusMinutes, 0);
        h->advance(1s);
        QCOMPARE(h->service->state().focusMinutes, 1);
        h->advance(150s);
        QCOMPARE(h->service->state().focusMinutes, 3);

        awaitOk(h->service->stopTrackingAsync());
        h->advance(600s);
        QCOMPARE(h->service->state().focusMinutes, 3);

        h->start();
        h->advance(60s);
        QCOMPARE(h->service->state().focusMinutes, 1);
    }

    // Tracked minutes count running time: neither a wall clock set back or forward nor a night
    // asleep changes them.
    void trackedMinutesIgnoreWallClockJumps_data() {
        QTest::addColumn<int>("wallMinutes");
        QTest::addColumn<bool>("asleep");
        QTest::addRow("clock set back an hour") << -60 << false;
        QTest::addRow("clock set forward an hour") << 60 << false;
        QTest::addRow("a night asleep") << 480 << true;
    }
    void trackedMinutesIgnoreWallClockJumps() {
        QFETCH(int, wallMinutes);
        QFETCH(bool, asleep);
        auto h = harness();
        h->start();
        h->advance(60s);
        if (asleep)
            h->clock.sleepAndWake(std::chrono::minutes(wallMinutes));
        else
            h->clock.setNowLocal(h->clock.nowLocal().addSecs(wallMinutes * 60));
        h->advance(120s);
        QCOMPARE(h->service->state().focusMinutes, 3);
    }

    // A second start while the first waits for the repository joins it: one repository start,
    // one listener, one set of timers, and both callers see tracking on.
    void secondStartJoinsTheFirst() {
        auto h = harness();
        h->repository.startDelay = 10s;
        const auto first = launch(h->service->startTrackingAsync());
        const auto second = launch(h->service->startTrackingAsync());
        QCOMPARE(h->repository.starts, 1);
        QVERIFY(!first->done);
        QVERIFY(!second->done);

        h->advance(10s);
        QVERIFY(first->done);
        QVERIFY(second->done);
        QCOMPARE(first->error, QString());
        QCOMPARE(second->error, QString());
        QVERIFY(h->service->state().isTracking);
        QCOMPARE(h->repository.listeners(), 1);
        QCOMPARE(h->repository.starts, 1);

        expectOneLiveRun(*h);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(h->popovers().size(), 2);
    }

    // A stop while the repository is still starting wins: the start ends without listening or
    // starting timers.
    void stopDuringStartWins() {
        auto h = harness();
        h->repository.startDelay = 10s;
        const auto start = launch(h->service->startTrackingAsync());
        awaitOk(h->service->stopTrackingAsync());
        QCOMPARE(h->repository.stops, 1);

        h->advance(10s);
        QVERIFY(start->done);
        QCOMPARE(start->error, QString());
        QVERIFY(!h->service->state().isTracking);
        QCOMPARE(h->repository.listeners(), 0);

        QSignalSpy changes(h->service.get(), &tracking::TrackingService::stateChanged);
        h->deliver(EventType::appSwitch, QStringLiteral("a"));
        h->advance(600s);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(h->popovers().size(), 1);
        QCOMPARE(h->popovers().constFirst()["isTracking"].get<bool>(), false);
    }

    // start, stop, start while the first start still waits: the newest start decides.
    void startAfterAnOvertakenStart() {
        auto h = harness();
        h->repository.startDelay = 10s;
        const auto first = launch(h->service->startTrackingAsync());
        h->advance(5s);
        awaitOk(h->service->stopTrackingAsync());
        const auto second = launch(h->service->startTrackingAsync());
        QCOMPARE(h->repository.starts, 2);

        h->advance(5s);
        QVERIFY(first->done);
        QVERIFY(!second->done);
        QVERIFY(!h->service->state().isTracking);

        h->advance(5s);
        QVERIFY(second->done);
        QVERIFY(h->service->state().isTracking);
        QCOMPARE(h->repository.listeners(), 1);
    }

    void stopAndStartAgainKeepsOneSetOfTimers() {
        auto h = harness();
        h->start();
        awaitOk(h->service->stopTrackingAsync());
        QCOMPARE(h->repository.listeners(), 0);
        h->start();
        h->start();
        QCOMPARE(h->repository.starts, 2);
        QCOMPARE(h->repository.stops, 1);
        QCOMPARE(h->repository.listeners(), 1);

        expectOneLiveRun(*h);
        if (QTest::currentTestFailed())
            return;
        // start, stop, start, one score.
        QCOMPARE(h->popovers().size(), 4);
    }

    void failedStartReachesEveryCaller() {
        auto h = harness();
        h->repository.startDelay = 10s;
        h->repository.failStart = true;
        const auto first = launch(h->service->startTrackingAsync());
        const auto joined = launch(h->service->startTrackingAsync());
        h->advance(10s);
        QCOMPARE(first->error, QStringLiteral("agent did not start"));
        QCOMPARE(joined->error, QStringLiteral("agent did not start"));
        QVERIFY(!h->service->state().isTracking);
        QCOMPARE(h->repository.listeners(), 0);
        QVERIFY(h->popovers().isEmpty());

        h->repository.failStart = false;
        h->repository.startDelay = 0s;
        h->start();
        QVERIFY(h->service->state().isTracking);
        QCOMPARE(h->repository.starts, 2);
    }

    void withoutRepositoryNothingStarts() {
        Harness h(m_folders.next());
        h.withRepository = false;
        h.create();
        h.start();
        QVERIFY(!h.service->state().isTracking);
        QVERIFY(h.popovers().isEmpty());
        QCOMPARE(h.repository.starts, 0);
    }

    // The menu bar's "toggleTracking" reaches the service through the session controller.
    void menuBarTogglesTracking() {
        auto h = harness();
        const QString events = QString::fromLatin1(channels::kMenubarEvents);
        h->host.emitEvent(events, Value("toggleTracking"));
        QVERIFY(h->service->state().isTracking);
        QCOMPARE(h->repository.listeners(), 1);
        h->host.emitEvent(events, Value("toggleTracking"));
        QVERIFY(!h->service->state().isTracking);
        QCOMPARE(h->repository.listeners(), 0);
        QCOMPARE(h->repository.starts, 1);
        QCOMPARE(h->repository.stops, 1);
    }

    // The handling of an event waits for the host's name; the service may be gone by then.
    void eventWaitsForTheHostsName_data() {
        QTest::addColumn<bool>("destroy");
        QTest::addRow("service kept") << false;
        QTest::addRow("service destroyed while waiting") << true;
    }

    void eventWaitsForTheHostsName() {
        QFETCH(bool, destroy);

        auto h = harness();
        h->start();
        h->controller.startSession(25);
        platform::FakeClock *clock = &h->clock;
        h->host.setHandler(QString::fromLatin1(channels::kTracking),
                           QStringLiteral("getActiveAppName"),
                           [clock](Value) { return nameAfter(clock, "Slow"); });
        h->repository.deliver(h->event(EventType::appSwitch, QStringLiteral("slow.app")));
        QCOMPARE(h->service->recentEvents().size(), qsizetype(1));
        QCOMPARE(h->service->state().switchCount, 0);

        if (destroy)
            h->service.reset();
        h->advance(1s);

        QCOMPARE(h->controller.state().switchCount, destroy ? 0 : 1);
        if (!destroy) {
            QCOMPARE(h->service->state().switchCount, 1);
            QCOMPARE(h->service->state().activeAppName, std::optional<QString>("Slow"));
        }
    }
};

QTEST_GUILESS_MAIN(TrackingServiceTest)
#include "TrackingServiceTest.moc"
