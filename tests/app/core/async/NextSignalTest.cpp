#include "core/async/NextSignal.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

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
