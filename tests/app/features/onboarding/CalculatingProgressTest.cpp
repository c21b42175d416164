#include "features/onboarding/CalculatingProgress.h"
#include "core/platform/FakeClock.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using pelto::onboarding::CalculatingProgress;
using pelto::platform::FakeClock;

class CalculatingProgressTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;

private slots:
    void init() {
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
    }
    void cleanup() { m_clock.reset(); }

    // The bar follows an ease-in-out curve and is full at 2,500 ms exactly, not a tick later.
    void progressOverTime_data() {
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<double>("atLeast");
        QTest::addColumn<double>("atMost");
        QTest::addColumn<bool>("finished");
        QTest::addRow("not started") << 0 << 0.0 << 0.0 << false;
        // Slow start: a quarter of the time gives well under a quarter of the bar.
        QTest::addRow("quarter") << 625 << 0.08 << 0.2 << false;
        QTest::addRow("half") << 1250 << 0.45 << 0.55 << false;
        QTest::addRow("three quarters") << 1875 << 0.8 << 0.92 << false;
        QTest::addRow("just before") << 2499 << 0.98 << 0.9999999 << false;
        QTest::addRow("end") << 2500 << 1.0 << 1.0 << true;
        QTest::addRow("long after") << 60000 << 1.0 << 1.0 << true;
    }
    void progressOverTime() {
        QFETCH(int, elapsedMs);
        QFETCH(double, atLeast);
        QFETCH(double, atMost);
        QFETCH(bool, finished);
        CalculatingProgress progress;
        QSignalSpy completed(&progress, &CalculatingProgress::completed);
        progress.start(m_clock.get());
        m_clock->advance(std::chrono::milliseconds(elapsedMs));
        QVERIFY2(progress.progress() >= atLeast && progress.progress() <= atMost,
                 qPrintable(QString::number(progress.progress())));
        QCOMPARE(progress.isFinished(), finished);
        QCOMPARE(completed.size(), finished ? 1 : 0);
    }

    // Every tick redraws the bar, and it never goes back.
    void ticksMoveTheBarForward() {
        CalculatingProgress progress;
        QSignalSpy changes(&progress, &CalculatingProgress::progressChanged);
        progress.start(m_clock.get());
        double last = 0.0;
        for (int i = 0; i < 160; ++i) {
            m_clock->advance(CalculatingProgress::kTick);
            QVERIFY(progress.progress() >= last);
            last = progress.progress();
        }
        QCOMPARE(last, 1.0);
        QVERIFY(changes.size() > 100);
    }

    // Started again (the screen's declaration completing after its controller was set, or a
    // second start while running or after the end): one pause, one completion.
    void completesOnce() {
        CalculatingProgress progress;
        QSignalSpy completed(&progress, &CalculatingProgress::completed);
        progress.start(m_clock.get());
        m_clock->advance(1s);
        progress.start(m_clock.get());
        m_clock->advance(1500ms);
        QCOMPARE(completed.size(), 1);
        progress.start(m_clock.get());
        m_clock->advance(10s);
        QCOMPARE(completed.size(), 1);
        QCOMPARE(progress.progress(), 1.0);
    }

    // A screen removed before the end takes its timers along: nothing fires afterwards.
    void goneBeforeTheEnd() {
        auto progress = std::make_unique<CalculatingProgress>();
        QSignalSpy completed(progress.get(), &CalculatingProgress::completed);
        progress->start(m_clock.get());
        m_clock->advance(1s);
        progress.reset();
        m_clock->advance(5s);
        QCOMPARE(completed.size(), 0);
    }
};

QTEST_GUILESS_MAIN(CalculatingProgressTest)
#include "CalculatingProgressTest.moc"
