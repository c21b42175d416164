#include "core/async/NextSignal.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using pelto::async::nextSignal;

class Emitter : public QObject {
    Q_OBJECT
signals:
    void changed(int value);
    void pinged();
};

class NextSignalTest : public QObject {
    Q_OBJECT
private slots:
    // The wait ends at the first emission; the slot calls queued by the later ones find it
    // over (before, the second call ran against the freed wait).
    void burstOfEmissionsResumesOnceWithTheFirst() {
        Emitter emitter;
        std::optional<std::optional<int>> got;
        int resumed = 0;
        auto wait = [&]() -> QCoro::Task<void> {
            got = co_await nextSignal(&emitter, &Emitter::changed, 5s);
            ++resumed;
        };
        QCoro::Task<void> task = wait();
        emit emitter.changed(1);
        emit emitter.changed(2);
        emit emitter.changed(3);
        QTRY_VERIFY(task.isReady());
        QTest::qWait(50);
        QCOMPARE(resumed, 1);
        QCOMPARE(*got, std::optional<int>(1));
    }

    void timeoutGivesNothing() {
        Emitter emitter;
        std::optional<std::optional<int>> got;
        auto wait = [&]() -> QCoro::Task<void> {
            got = co_await nextSignal(&emitter, &Emitter::changed, 20ms);
        };
        QCoro::Task<void> task = wait();
        QTRY_VERIFY(task.isReady());
        QVERIFY(got && !*got);
        // An emission after the time-out reaches nobody.
        emit emitter.changed(4);
        QTest::qWait(20);
    }

    // A thread busy past the limit finds the overdue timer in the same pass as the posted work
    // that emits the signal (as a network reply finishes on the data its thread posted); the
    // emission's queued call runs only in the next pass. The answer that came first is taken,
    // and its late call does not run against a finished wait.
    void emissionQueuedBeforeAnOverdueLimitWins() {
        Emitter emitter;
        std::optional<std::optional<int>> got;
        int resumed = 0;
        auto wait = [&]() -> QCoro::Task<void> {
            got = co_await nextSignal(&emitter, &Emitter::changed, 20ms);
            ++resumed;
        };
        QCoro::Task<void> task = wait();
        QMetaObject::invokeMethod(
            &emitter, [&emitter] { emit emitter.changed(7); }, Qt::QueuedConnection);
        // Busy without running the loop until the limit has passed.
        std::this_thread::sleep_for(100ms);
        QTRY_VERIFY(task.isReady());
        QTest::qWait(50);
        QCOMPARE(resumed, 1);
        QCOMPARE(*got, std::optional<int>(7));
    }

    // The timer goes on after the emitter is gone: the wait ends empty instead of never.
    void emitterGoneWhileWaiting() {
        auto emitter = std::make_unique<Emitter>();
        std::optional<std::optional<std::tuple<>>> got;
        auto wait = [&]() -> QCoro::Task<void> {
            got = co_await nextSignal(emitter.get(), &Emitter::pinged, 50ms);
        };
        QCoro::Task<void> task = wait();
        emit emitter->pinged();
        emitter.reset();
        QTRY_VERIFY(task.isReady());
        QVERIFY(got && !*got);
    }

    void noArgumentsAndNoLimit() {
        Emitter emitter;
        bool done = false;
        auto wait = [&]() -> QCoro::Task<void> {
            const auto got = co_await nextSignal(&emitter, &Emitter::pinged);
            done = got.has_value();
        };
        QCoro::Task<void> task = wait();
        QTest::qWait(20);
        QVERIFY(!done);
        emit emitter.pinged();
        QTRY_VERIFY(done);
    }
};

QTEST_GUILESS_MAIN(NextSignalTest)
#include "NextSignalTest.moc"
