#include "domain/usecases/CalculateFocusScore.h"

#include <QtTest>

using namespace pelto::domain;

class CalculateFocusScoreTest : public QObject {
    Q_OBJECT

private slots:
    void scoreAndState_data() {
        QTest::addColumn<int>("switches");
        QTest::addColumn<int>("social");
        QTest::addColumn<int>("micro");
        QTest::addColumn<int>("lateNight");
        QTest::addColumn<int>("score");
        QTest::addColumn<FocusState>("state");

        QTest::addRow("nothing") << 0 << 0 << 0 << 0 << 100 << FocusState::deep;
        QTest::addRow("6 switches") << 6 << 0 << 0 << 0 << 82 << FocusState::deep;
        QTest::addRow("7 switches") << 7 << 0 << 0 << 0 << 79 << FocusState::stable;
        QTest::addRow("20 switches") << 20 << 0 << 0 << 0 << 40 << FocusState::fragmented;
        QTest::addRow("34 switches, clamped") << 34 << 0 << 0 << 0 << 0 << FocusState::distracted;
        QTest::addRow("social 59 s") << 0 << 59 << 0 << 0 << 100 << FocusState::deep;
        QTest::addRow("social 119 s") << 0 << 119 << 0 << 0 << 98 << FocusState::deep;
        QTest::addRow("social 120 s") << 0 << 120 << 0 << 0 << 96 << FocusState::deep;
        QTest::addRow("exactly 80") << 0 << 600 << 0 << 0 << 80 << FocusState::deep;
        QTest::addRow("exactly 60") << 0 << 1200 << 0 << 0 << 60 << FocusState::stable;
        QTest::addRow("59") << 0 << 1200 << 0 << 60 << 59 << FocusState::fragmented;
        QTest::addRow("39") << 0 << 1800 << 0 << 60 << 39 << FocusState::distracted;
        QTest::addRow("micro sessions") << 0 << 0 << 3 << 0 << 85 << FocusState::deep;
        QTest::addRow("late night 59 s") << 0 << 0 << 0 << 59 << 100 << FocusState::deep;
        QTest::addRow("everything") << 2 << 180 << 1 << 300 << 78 << FocusState::stable;
        QTest::addRow("huge, no overflow")
            << std::numeric_limits<int>::max() << std::numeric_limits<int>::max() << 0 << 0 << 0
            << FocusState::distracted;
    }
    void scoreAndState() {
        QFETCH(int, switches);
        QFETCH(int, social);
        QFETCH(int, micro);
        QFETCH(int, lateNight);
        QFETCH(int, score);
        QFETCH(FocusState, state);
        const QDateTime at(QDate(2026, 5, 4), QTime(10, 5));
        const FocusScore result =
            CalculateFocusScore().call(switches, social, micro, lateNight, at);
        QCOMPARE(result.score, score);
        QCOMPARE(nameOf(result.state), nameOf(state));
        // The inputs are kept, the late-night seconds are not.
        QCOMPARE(result, (FocusScore{at, score, state, switches, social, micro}));
    }
};

QTEST_GUILESS_MAIN(CalculateFocusScoreTest)
#include "CalculateFocusScoreTest.moc"
