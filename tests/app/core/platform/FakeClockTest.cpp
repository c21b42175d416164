#include "core/platform/FakeClock.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace std::chrono_literals;
using pelto::platform::FakeClock;
using pelto::platform::Timer;
using pelto::platform::WallAlarm;

class FakeClockTest : public QObject {
    Q_OBJECT

private:
    enum WallMove { None, Sleep, Set };
    static QDateTime start() { return QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0)); }

private slots:
    void firesTimersInDueOrderEachAtItsOwnMoment() {
        FakeClock clock(start());
        QStringList fired;
        auto slow = clock.createTimer();
        auto fast = clock.createTimer();
        auto once = clock.createTimer();
        auto tie = clock.createTimer();
        const auto record = [&](const QString &name) {
            return [&, name] {
                fired << QStringLiteral("%1@%2").arg(name).arg(clock.monotonic().count());
                QCOMPARE(clock.nowLocal(), start().addMSecs(clock.monotonic().count()));
            };
        };
        connect(slow.get(), &Timer::timeout, this, record(QStringLiteral("slow")));
        connect(fast.get(), &Timer::timeout, this, record(QStringLiteral("fast")));
        connect(once.get(), &Timer::timeout, this, record(QStringLiteral("once")));
        connect(tie.get(), &Timer::timeout, this, record(QStringLiteral("tie")));
        slow->start(3s, true);
        fast->start(1s, true);
        once->start(2500ms, false);
        tie->start(3s, false);

        // Ties fire in the order they were armed: `fast` re-armed for 3 s at its 2 s firing,
        // after `slow` and `tie` were started.
        clock.advance(3s);
        QCOMPARE(fired, (QStringList{"fast@1000", "fast@2000", "once@2500", "slow@3000", "tie@3000",
                                     "fast@3000"}));
        QVERIFY(!once->isActive());
        QVERIFY(fast->isActive());
        QCOMPARE(clock.monotonic(), 3000ms);
    }

    void runsManyTicksInOneAdvance() {
        FakeClock clock(start());
        auto tick = clock.createTimer();
        int count = 0;
        QDateTime last;
        connect(tick.get(), &Timer::timeout, this, [&] {
            ++count;
            last = clock.nowLocal();
        });
        tick->start(1s, true);
        clock.advance(1500s);
        QCOMPARE(count, 1500);
        QCOMPARE(last, start().addSecs(1500));
    }

    void timersStartedOrStoppedBySlotsJoinTheSameAdvance() {
        FakeClock clock(start());
        auto first = clock.createTimer();
        auto second = clock.createTimer();
        auto victim = clock.createTimer();
        QList<qint64> secondFiredAt;
        int victimFired = 0;
        connect(first.get(), &Timer::timeout, this, [&] {
            second->start(2s, false);
            victim->stop();
        });
        connect(second.get(), &Timer::timeout, this,
                [&] { secondFiredAt << clock.monotonic().count(); });
        connect(victim.get(), &Timer::timeout, this, [&] { ++victimFired; });
        first->start(1s, false);
        victim->start(2s, false);
        clock.advance(10s);
        QCOMPARE(secondFiredAt, QList<qint64>{3000});
        QCOMPARE(victimFired, 0);
    }

    void deletingATimerInsideASlotIsSafe() {
        FakeClock clock(start());
        auto a = clock.createTimer();
        auto b = clock.createTimer();
        int bFired = 0;
        connect(a.get(), &Timer::timeout, this, [&] { b.reset(); });
        connect(b.get(), &Timer::timeout, this, [&] { ++bFired; });
        a->start(1s, false);
        b->start(1s, false);
        clock.advance(5s);
        QCOMPARE(bFired, 0);
    }

    void timerOutlivingItsClockStaysInert() {
        std::unique_ptr<Timer> timer;
        {
            FakeClock clock(start());
            timer = clock.createTimer();
            timer->start(1s, true);
        }
        QVERIFY(!timer->isActive());
        timer->start(1s, true);
        QVERIFY(!timer->isActive());
    }

    void setNowLocalMovesWallTimeWithoutFiring() {
        FakeClock clock(start());
        auto timer = clock.createTimer();
        int fired = 0;
        connect(timer.get(), &Timer::timeout, this, [&] { ++fired; });
        timer->start(1s, false);
        clock.setNowLocal(start().addDays(1));
        QCOMPARE(fired, 0);
        QCOMPARE(clock.nowLocal(), start().addDays(1));
        QCOMPARE(clock.monotonic(), 0ms);
    }

    void sleepCompletesWhenTheClockGetsThere() {
        FakeClock clock(start());
        QCoro::Task<void> task = clock.sleep(5s);
        bool done = false;
        task.then([&] { done = true; });
        clock.advance(4999ms);
        QCoreApplication::processEvents();
        QVERIFY(!done);
        clock.advance(1ms);
        // The coroutine resumes from a queued call after the timer's signal.
        QTRY_VERIFY(done);
    }

    // An alarm for 10:00, armed at 09:00, after the wall clock moved one way or another before
    // time ran on: it goes off at the monotonic moment `firesAfter` (0: at once), not sooner.
    void wallAlarmFollowsTheWallClock_data() {
        QTest::addColumn<int>("move");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("firesAfterMs");
        QTest::addRow("time just runs") << int(None) << qint64(0) << qint64(3600000);
        // The case a plain timer gets wrong: it would still wait the full hour of running time.
        QTest::addRow("slept half an hour") << int(Sleep) << qint64(30) << qint64(1800000);
        QTest::addRow("slept past it") << int(Sleep) << qint64(120) << qint64(0);
        // Without a wake-up report the change is seen at the next once-a-minute check.
        QTest::addRow("clock set past it") << int(Set) << qint64(120) << qint64(60000);
        QTest::addRow("clock set back an hour") << int(Set) << qint64(-60) << qint64(7200000);
    }
    void wallAlarmFollowsTheWallClock() {
        QFETCH(int, move);
        QFETCH(qint64, minutes);
        QFETCH(qint64, firesAfterMs);
        FakeClock clock(start());
        auto alarm = clock.createWallAlarm();
        QList<qint64> firedAt;
        connect(alarm.get(), &WallAlarm::reached, this,
                [&] { firedAt << clock.monotonic().count(); });
        alarm->start(start().addSecs(3600));
        if (move == Sleep)
            clock.sleepAndWake(std::chrono::minutes(minutes));
        else if (move == Set)
            clock.setNowLocal(start().addSecs(minutes * 60));

        if (firesAfterMs > 0) {
            clock.advance(std::chrono::milliseconds(firesAfterMs - 1));
            QVERIFY(firedAt.isEmpty());
            clock.advance(1ms);
        }
        QCOMPARE(firedAt, QList<qint64>{firesAfterMs});
        QVERIFY(!alarm->isActive());
        clock.advance(48h);
        QCOMPARE(firedAt.size(), 1);
    }

    // An alarm armed for a moment already passed goes off from the loop, never from inside
    // start(): a handler that arms it again for such a moment would otherwise call itself until
    // the stack runs out. An invalid moment arms nothing.
    void wallAlarmNeverGoesOffInsideStart() {
        FakeClock clock(start());
        auto alarm = clock.createWallAlarm();
        int fired = 0;
        bool insideStart = false;
        bool reentered = false;
        connect(alarm.get(), &WallAlarm::reached, this, [&] {
            reentered = reentered || insideStart;
            if (++fired < 3) {
                insideStart = true;
                alarm->start(start().addSecs(-60));
                insideStart = false;
            }
        });
        insideStart = true;
        alarm->start(start());
        insideStart = false;
        QCOMPARE(fired, 0);
        QVERIFY(alarm->isActive());
        clock.advance(0ms);
        QCOMPARE(fired, 3);
        QVERIFY(!reentered);
        QVERIFY(!alarm->isActive());

        QTest::ignoreMessage(QtWarningMsg, "WallAlarm: not armed for an invalid moment");
        alarm->start(QDateTime());
        QVERIFY(!alarm->isActive());
        clock.sleepAndWake(48h);
        clock.advance(48h);
        QCOMPARE(fired, 3);
    }

    void stoppedOrReplacedWallAlarmStaysQuiet() {
        FakeClock clock(start());
        auto alarm = clock.createWallAlarm();
        int fired = 0;
        connect(alarm.get(), &WallAlarm::reached, this, [&] { ++fired; });
        alarm->start(start().addSecs(60));
        alarm->stop();
        clock.sleepAndWake(2h);
        clock.advance(2h);
        QCOMPARE(fired, 0);

        // Re-armed for a later moment, only that one counts.
        alarm->start(clock.nowLocal().addSecs(600));
        alarm->start(clock.nowLocal().addSecs(1200));
        clock.advance(1199s);
        QCOMPARE(fired, 0);
        clock.advance(1s);
        QCOMPARE(fired, 1);
    }
};

QTEST_GUILESS_MAIN(FakeClockTest)
#include "FakeClockTest.moc"
